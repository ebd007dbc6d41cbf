#pragma once
// Text in UTF-16 on device contexts: the same rules as the 1251 calls of
// Gdi.h, for characters that code page 1251 cannot hold too.

#include "platform/gui/Gdi.h"

bool TextOutW(HDC dc, int x, int y, const char16_t* text, int count);
bool ExtTextOutW(HDC dc, int x, int y, UINT options, const TRect* rect, const char16_t* text, int count);
bool GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, TSize* size);
// A negative count draws up to the terminating 0.
int DrawTextW(HDC dc, const char16_t* text, int count, TRect* rect, UINT format);
