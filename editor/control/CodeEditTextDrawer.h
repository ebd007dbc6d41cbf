#pragma once
// Text in a fixed character grid. Every character cell has the same width
// whatever the font style, so bold and italic text stays in its columns.
//
//   TheFontsInfoManager  one process-wide registry of base fonts; editors with
//                        the same base font share one record holding the font
//                        handles of all 16 style combinations.
//   TheFontStock         one editor's view of such a record: selects a style,
//                        creates its handle on first use and measures the cell.
//   TheTextDrawer        wraps a device context for one painting pass and
//                        draws runs of text with one advance per character.

#include <memory>
#include <vector>

#include "platform/core/Graphics.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Gdi.h"

VELLUMAR_EXCEPTION(EheFontStockException, Exception);
VELLUMAR_EXCEPTION(EheTextDrawerException, Exception);

// One style combination of a shared font.
struct TheFontData {
  TFontStyles Style;
  HFONT Handle = nullptr;  // null until first used
  int CharAdv = 0;
  int DBCharAdv = 0;
  int CharHeight = 0;
};

// The index of a style set (fsBold 1, fsItalic 2, fsUnderline 4, fsStrikeOut 8).
int FontStyleIndex(TFontStyles Style);

struct TheSharedFontsInfo {
  int RefCount = 0;
  int LockCount = 0;
  std::unique_ptr<TFont> BaseFont;
  LOGFONT BaseLF;  // the lookup key
  bool IsTrueType = false;
  bool IsDBCSFont = false;
  TheFontData FontsData[16];
};

// The logical font a TFont stands for (style flags set from its style).
LOGFONT LogFontOf(const TFont& Font);

class TheFontsInfoManager : public TObject {
public:
  TheFontsInfoManager() = default;
  ~TheFontsInfoManager() override;
  TheFontsInfoManager(const TheFontsInfoManager&) = delete;
  TheFontsInfoManager& operator=(const TheFontsInfoManager&) = delete;

  // The record of the font's logical description (found or created) with
  // its reference count raised.
  TheSharedFontsInfo* GetFontsInfo(TFont* BaseFont);
  // Drops one reference; the last one frees the record. Releasing a record
  // still locked by every user is a programming error.
  void ReleaseFontsInfo(TheSharedFontsInfo* Info);
  void LockFontsInfo(TheSharedFontsInfo* Info);
  // At lock count 0 every font handle of the record is deleted.
  void UnlockFontsInfo(TheSharedFontsInfo* Info);

  int Count() const { return static_cast<int>(list_.size()); }

private:
  static void DestroyFontHandles(TheSharedFontsInfo* Info);
  std::vector<TheSharedFontsInfo*> list_;
};

// The single manager, created on first call.
TheFontsInfoManager* GetFontsInfoManager();

class TheFontStock : public TObject {
public:
  explicit TheFontStock(TFont* InitialFont);
  ~TheFontStock() override;
  TheFontStock(const TheFontStock&) = delete;
  TheFontStock& operator=(const TheFontStock&) = delete;

  virtual void SetBaseFont(TFont* Value);
  virtual void SetStyle(TFontStyles Value);
  TFontStyles Style() const { return currentStyle_; }
  virtual int GetCharAdvance() const;
  virtual int GetCharHeight() const;
  virtual int GetFontDBCharAdvance() const;
  HFONT FontHandle() const { return currentFont_; }
  TheSharedFontsInfo* FontsInfo() const { return fontsInfo_; }
  // Gives back this stock's lock on the shared record.
  virtual void ReleaseFontHandles();

protected:
  virtual HDC InternalGetDC();
  virtual void InternalReleaseDC(HDC Value);
  virtual HFONT InternalCreateFont(TFontStyles Style);
  virtual int CalcFontAdvance(HDC DC, int* CharHeight, int* DBCharAdvance);

private:
  HDC dc_ = nullptr;
  int dcRefCount_ = 0;
  TheSharedFontsInfo* fontsInfo_ = nullptr;
  bool usingFontHandles_ = false;
  HFONT currentFont_ = nullptr;
  TFontStyles currentStyle_;
  TheFontData* pCrntFontData_ = nullptr;
  LOGFONT baseLF_;
};

class TheTextDrawer : public TObject {
public:
  // CalcExtentBaseStyle is the style the cell is measured with.
  TheTextDrawer(TFontStyles CalcExtentBaseStyle, TFont* BaseFont);
  ~TheTextDrawer() override;
  TheTextDrawer(const TheTextDrawer&) = delete;
  TheTextDrawer& operator=(const TheTextDrawer&) = delete;

  virtual int GetCharWidth() const { return charWidth_ + charExtra_; }
  virtual int GetCharHeight() const { return charHeight_; }
  virtual void BeginDrawing(HDC DC);
  virtual void EndDrawing();
  virtual void TextOut(int X, int Y, const char* Text, int Length);
  // Draws with one cell per character; Options and ARect go to the system.
  virtual void ExtTextOut(int X, int Y, UINT Options, const TRect& ARect, const char* Text,
                          int Length);
  virtual void SetBaseFont(TFont* Value);
  virtual void SetBaseStyle(TFontStyles Value);
  virtual void SetStyle(TFontStyles Value);
  virtual void SetForeColor(TColor Value);
  virtual void SetBackColor(TColor Value);
  virtual void SetCharExtra(int Value);
  virtual void ReleaseTemporaryResources();

  TFontStyles BaseStyle() const { return calcExtentBaseStyle_; }
  TColor ForeColor() const { return color_; }
  TColor BackColor() const { return bkColor_; }
  int CharExtra() const { return charExtra_; }
  HDC DC() const { return dc_; }
  int DrawingCount() const { return drawingCount_; }
  HFONT CurrentFont() const { return currentFont_; }
  TheFontStock* FontStock() const { return fontStock_.get(); }
  // Entries of the spacing array (0 once dropped).
  int SpacingLength() const { return static_cast<int>(etoDist_.size()); }
  // Runs drawn since creation (text calls that reached the device).
  int DrawCalls() const { return drawCalls_; }

protected:
  virtual void ReleaseETODist() { etoDist_.clear(); }
  virtual void AfterStyleSet();
  virtual void DoSetCharExtra(int Value);

private:
  HDC dc_ = nullptr;
  int saveDC_ = 0;
  std::unique_ptr<TheFontStock> fontStock_;
  TFontStyles calcExtentBaseStyle_;
  int charWidth_ = 0;
  int charHeight_ = 0;
  HFONT currentFont_ = nullptr;
  std::vector<int> etoDist_;
  TColor color_ = clWindowText;
  TColor bkColor_ = clWindow;
  int charExtra_ = 0;
  int drawingCount_ = 0;
  int drawCalls_ = 0;
};
