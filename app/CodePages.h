#pragma once
// The code-page conversions of the "Кодировка" menu and the text commands
// that need no window: the byte tables between the DOS (866), Windows
// (1251) and KOI8 pages, and the date and time patterns.

#include "platform/core/Types.h"

// Bytes below 0x80 never change.
AnsiString DosToWin(const AnsiString& Text);
AnsiString WinToDos(const AnsiString& Text);
AnsiString Koi8ToWin(const AnsiString& Text);
// One byte through each table.
unsigned char DosToWinByte(unsigned char C);
unsigned char WinToDosByte(unsigned char C);
unsigned char Koi8ToWinByte(unsigned char C);

// The fields of a local time, as the date and time commands read them.
struct TLocalTime {
  int Year = 0, Month = 0, DayOfWeek = 0 /* 0 is Sunday */, Day = 0, Hour = 0, Minute = 0, Second = 0;
};
// The present local time; tests put a fixed clock in its place (none puts
// the real one back).
TLocalTime LocalTimeNow();
void SetClockForTesting(TLocalTime (*Clock)());

// The pattern with the first "Y", "M", "W", "D", "h", "m" and "s" (in that
// order) each replaced by the year, month, day of week, day, hour, minute
// and second in decimal, below 10 with a leading "0": "D:M:Y" gives
// "03:03:2026".
AnsiString FormatByLetters(const AnsiString& Pattern, const TLocalTime& Time);
