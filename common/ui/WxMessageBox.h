// Message boxes shown with wx: installs the handler the logic library's
// ShowMessageBox calls, so utility code can ask the user without knowing wx.
#pragma once

#include "MessageBox.h"

void InstallWxMessageBoxes();

// The wx style of a box type, and the answer for a wx dialog result.
long WxMessageBoxStyle(unsigned type);
int MessageBoxAnswerFromWx(int wxId);
