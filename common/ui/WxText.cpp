#include "WxText.h"
