/*
 * The constructor only stores the three values; the window itself is created later, when a sheet's
 * AddPage calls Create.
 */
#include "MyResizePropPage.h"

CMyResizePropPage::CMyResizePropPage(int templateId, int headerFlag, int resizeFlags)
    : templateId_(templateId), headerFlag_(headerFlag), resizeFlags_(resizeFlags) {}
