// Text drawer and font stock: shared font records, lazily created style
// variants and fixed-cell text output.

#include "editor/control/CodeEditTextDrawer.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

[[noreturn]] void AssertMsg(const char* msg, const char* file, int line) {
  throw EAssertionFailed(Format("%s (%s, line %d)", {msg, file, line}));
}
// The do/while wrapper makes the macro a single statement, so it can stand in an if without
// braces. File and line are those of the place of use.
#define DRAWER_ASSERT(cond, msg)                          \
  do {                                                    \
    if (!(cond)) AssertMsg(msg, __FILE__, __LINE__);      \
  } while (0)

bool SameLogFont(const LOGFONT& a, const LOGFONT& b) {
  return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
         a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight &&
         a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline &&
         a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
         a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
         a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
         std::memcmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// The key of a font: style flags other than the weight cleared.
LOGFONT KeyOf(const TFont& Font) {
  // Bold stays in the key through the weight: a regular and an italic base font share one record,
  // while a bold one gets its own.
  LOGFONT lf = LogFontOf(Font);
  lf.lfItalic = 0;
  lf.lfUnderline = 0;
  lf.lfStrikeOut = 0;
  return lf;
}

}  // namespace

// The mask keeps the result within 0 to 15, the bounds of FontsData. Bold with underline, for
// example, gives 1 + 4 = 5.
int FontStyleIndex(TFontStyles Style) { return static_cast<int>(Style.ToMask() & 15); }

LOGFONT LogFontOf(const TFont& Font) {
  LOGFONT lf;
  lf.lfHeight = Font.Height();
  TFontStyles st = Font.Style();
  lf.lfWeight = st.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = st.Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = st.Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = st.Contains(fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = Font.Charset();
  switch (Font.Pitch()) {
    case fpFixed: lf.lfPitchAndFamily = FIXED_PITCH; break;
    case fpVariable: lf.lfPitchAndFamily = VARIABLE_PITCH; break;
    default: lf.lfPitchAndFamily = DEFAULT_PITCH; break;
  }
  std::memset(lf.lfFaceName, 0, LF_FACESIZE);
  // Copies at most LF_FACESIZE - 1 characters into the cleared buffer, so a longer name is cut and
  // still ends in a zero.
  std::strncpy(lf.lfFaceName, Font.Name().c_str(), LF_FACESIZE - 1);
  return lf;
}

// ---------------------------------------------------------------------------
// Manager

namespace {
// A function-local static is built on first use and destroyed at program exit, which runs the
// manager's destructor.
std::unique_ptr<TheFontsInfoManager>& ManagerSlot() {
  static std::unique_ptr<TheFontsInfoManager> manager;
  return manager;
}
}  // namespace

TheFontsInfoManager* GetFontsInfoManager() {
  auto& slot = ManagerSlot();
  if (!slot) slot = std::make_unique<TheFontsInfoManager>();
  return slot.get();
}

TheFontsInfoManager::~TheFontsInfoManager() {
  // Records still referenced at the end of the program are released here;
  // font handles die with the layer, so only the records are freed.
  for (TheSharedFontsInfo* info : list_) {
    info->LockCount = 0;
    delete info;
  }
  list_.clear();
}

// Every call must be matched by one ReleaseFontsInfo. A match returns the existing record
// unchanged, so its BaseFont stays a copy of the font that first created it, whose italic,
// underline or strikeout may differ.
TheSharedFontsInfo* TheFontsInfoManager::GetFontsInfo(TFont* BaseFont) {
  VASSERT(BaseFont != nullptr);
  LOGFONT key = KeyOf(*BaseFont);
  for (TheSharedFontsInfo* info : list_) {
    if (SameLogFont(info->BaseLF, key)) {
      ++info->RefCount;
      return info;
    }
  }
  auto* info = new TheSharedFontsInfo;
  info->BaseFont = std::make_unique<TFont>();
  info->BaseFont->Assign(BaseFont);
  info->BaseLF = key;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f = CreateFontIndirect(&key);
  HFONT old = SelectObject(dc, f);
  // Whether it is an outline font is all this reads of the metrics.
  TEXTMETRIC tm;
  GetTextMetricsExceptWidths(dc, &tm);
  // The previous font goes back into the context first, because a GDI font must not be deleted
  // while it is selected.
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
  info->IsTrueType = (tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
  info->IsDBCSFont = false;  // the 1251 code page has no double-byte characters
  info->RefCount = 1;
  list_.push_back(info);
  return info;
}

void TheFontsInfoManager::ReleaseFontsInfo(TheSharedFontsInfo* Info) {
  VASSERT(Info != nullptr);
  // A user gives up its lock before its reference. With two users both holding locks, 2 < 2 fails;
  // once one has unlocked, 1 < 2 lets it release.
  DRAWER_ASSERT(Info->LockCount < Info->RefCount, "Call DeactivateFontsInfo before calling this.");
  if (Info->RefCount == 1) {
    // The record leaves the list before it is freed, so a later lookup cannot return a dangling
    // pointer. Its handles are plain values that must be deleted explicitly.
    auto it = std::find(list_.begin(), list_.end(), Info);
    if (it != list_.end()) list_.erase(it);
    DestroyFontHandles(Info);
    delete Info;
  } else {
    --Info->RefCount;
  }
}

void TheFontsInfoManager::LockFontsInfo(TheSharedFontsInfo* Info) { ++Info->LockCount; }

void TheFontsInfoManager::UnlockFontsInfo(TheSharedFontsInfo* Info) {
  if (Info->LockCount > 0) {
    --Info->LockCount;
    // The last unlock drops the handles but keeps the record, which lives on until its references
    // are gone.
    if (Info->LockCount == 0) DestroyFontHandles(Info);
  }
}

void TheFontsInfoManager::DestroyFontHandles(TheSharedFontsInfo* Info) {
  for (TheFontData& d : Info->FontsData) {
    if (d.Handle) {
      DeleteObject(d.Handle);
      // A null handle tells SetStyle to create the font again, and keeps a second pass from
      // deleting it twice.
      d.Handle = nullptr;
    }
  }
}

// ---------------------------------------------------------------------------
// Font stock

TheFontStock::TheFontStock(TFont* InitialFont) { SetBaseFont(InitialFont); }

TheFontStock::~TheFontStock() {
  DRAWER_ASSERT(dcRefCount_ == 0, "The screen context of a font stock is still in use.");
  // Unlocking comes first, since ReleaseFontsInfo rejects a record whose locks are as many as its
  // references.
  ReleaseFontHandles();
  if (fontsInfo_) GetFontsInfoManager()->ReleaseFontsInfo(fontsInfo_);
}

// Nested requests share one memory context, which lasts until the matching number of
// InternalReleaseDC calls.
HDC TheFontStock::InternalGetDC() {
  if (dcRefCount_ == 0) {
    VASSERT(dc_ == nullptr);
    dc_ = CreateCompatibleDC(nullptr);
  }
  ++dcRefCount_;
  return dc_;
}

void TheFontStock::InternalReleaseDC(HDC) {
  --dcRefCount_;
  if (dcRefCount_ <= 0) {
    VASSERT(dc_ != nullptr);
    DeleteDC(dc_);
    dc_ = nullptr;
    dcRefCount_ = 0;
  }
}

HFONT TheFontStock::InternalCreateFont(TFontStyles Style) {
  LOGFONT lf = baseLF_;
  // The weight comes from the requested style and not from the base font, so a bold base still
  // yields a normal variant when fsBold is absent.
  lf.lfWeight = Style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = Style.Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = Style.Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = Style.Contains(fsStrikeOut) ? 1 : 0;
  return CreateFontIndirect(&lf);
}

int TheFontStock::CalcFontAdvance(HDC DC, int* CharHeight, int* DBCharAdvance) {
  // The widths of the metrics are read only when the ABC widths cannot be.
  TEXTMETRIC tm;
  GetTextMetricsExceptWidths(DC, &tm);
  ABC abc;
  bool hasABC = GetCharABCWidths(DC, 'M', 'M', &abc);
  if (!hasABC) {
    GetTextMetrics(DC, &tm);
    abc.abcA = 0;
    abc.abcB = static_cast<UINT>(tm.tmAveCharWidth);
    abc.abcC = 0;
    // The average width already stands for the full advance here, so the overhang must not be
    // added to it.
    tm.tmOverhang = 0;
  }
  // The advance of 'M' is its left bearing, glyph width and right bearing plus the overhang.
  // Bearings may be negative: 1 + 9 - 1 + 0 gives 9.
  int advance = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC + tm.tmOverhang;
  if (CharHeight) *CharHeight = tm.tmHeight < 0 ? -tm.tmHeight : tm.tmHeight;
  if (DBCharAdvance) *DBCharAdvance = INT_MAX;  // no double-byte characters in 1251
  return advance;
}

// Zero means no style is selected, as after ReleaseFontHandles, so callers that need the width
// later keep their own copy.
int TheFontStock::GetCharAdvance() const { return pCrntFontData_ ? pCrntFontData_->CharAdv : 0; }
int TheFontStock::GetCharHeight() const { return pCrntFontData_ ? pCrntFontData_->CharHeight : 0; }
int TheFontStock::GetFontDBCharAdvance() const {
  return pCrntFontData_ ? pCrntFontData_->DBCharAdv : 0;
}

void TheFontStock::SetBaseFont(TFont* Value) {
  if (!Value) throw EheFontStockException("SetBaseFont: 'Value' must be specified.");
  TheFontsInfoManager* mgr = GetFontsInfoManager();
  TheSharedFontsInfo* info = mgr->GetFontsInfo(Value);
  // The same record came back, so the extra reference just taken is returned. The selected style
  // stays as it was, even if Value has another; a caller wanting that style sets it itself.
  if (info == fontsInfo_) {
    mgr->ReleaseFontsInfo(info);
    return;
  }
  // The old record is unlocked and then released, in the order the manager demands. The new one
  // was already acquired above.
  ReleaseFontHandles();
  if (fontsInfo_) mgr->ReleaseFontsInfo(fontsInfo_);
  fontsInfo_ = info;
  baseLF_ = info->BaseLF;
  pCrntFontData_ = nullptr;
  currentFont_ = nullptr;
  SetStyle(Value->Style());
}

void TheFontStock::SetStyle(TFontStyles Value) {
  VASSERT(fontsInfo_ != nullptr);
  // A stock holds at most one lock on its record however many styles it selects; the flag lets
  // ReleaseFontHandles return exactly that one.
  if (!usingFontHandles_) {
    GetFontsInfoManager()->LockFontsInfo(fontsInfo_);
    usingFontHandles_ = true;
  }
  int idx = FontStyleIndex(Value);
  TheFontData* data = &fontsInfo_->FontsData[idx];
  if (data == pCrntFontData_ && data->Handle) return;
  pCrntFontData_ = data;
  currentStyle_ = Value;
  // The handle may have been created by another stock sharing the record. Its measurements are
  // stored beside it, so nothing is measured again.
  if (data->Handle) {
    currentFont_ = data->Handle;
    return;
  }
  data->Style = Value;
  data->Handle = InternalCreateFont(Value);
  currentFont_ = data->Handle;
  HDC dc = InternalGetDC();
  HFONT old = SelectObject(dc, currentFont_);
  int height = 0;
  int db = 0;
  data->CharAdv = CalcFontAdvance(dc, &height, fontsInfo_->IsDBCSFont ? &db : nullptr);
  data->CharHeight = height;
  data->DBCharAdv = fontsInfo_->IsDBCSFont ? db : data->CharAdv;
  // The new font is taken out of the context before the context is released, as it must stay
  // usable elsewhere.
  SelectObject(dc, old);
  InternalReleaseDC(dc);
}

// Does nothing when no lock is held, so repeated calls are harmless. currentStyle_ is kept, which
// lets BeginDrawing select the same style again.
void TheFontStock::ReleaseFontHandles() {
  if (usingFontHandles_ && fontsInfo_) {
    usingFontHandles_ = false;
    GetFontsInfoManager()->UnlockFontsInfo(fontsInfo_);
    // Handles may be gone now: the next SetStyle measures again.
    pCrntFontData_ = nullptr;
    currentFont_ = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Text drawer

TheTextDrawer::TheTextDrawer(TFontStyles CalcExtentBaseStyle, TFont* BaseFont)
    : calcExtentBaseStyle_(CalcExtentBaseStyle) {
  if (!BaseFont) throw EheTextDrawerException("SetBaseFont: 'Value' must be specified.");
  fontStock_ = std::make_unique<TheFontStock>(BaseFont);
  // The stock already holds this font's record, so this call mainly measures the cell with the
  // base style and then selects the font's own style.
  SetBaseFont(BaseFont);
}

TheTextDrawer::~TheTextDrawer() {
  // Covers a drawer destroyed between BeginDrawing and EndDrawing: the context gets its earlier
  // state back.
  if (dc_ && saveDC_) RestoreDC(dc_, saveDC_);
}

void TheTextDrawer::SetBaseFont(TFont* Value) {
  if (!Value) throw EheTextDrawerException("SetBaseFont: 'Value' must be specified.");
  ReleaseETODist();
  fontStock_->SetBaseFont(Value);
  // The cell is measured in the base style before the font's own style is selected. Later SetStyle
  // calls leave charWidth_ alone, which keeps bold and italic text in the same columns.
  fontStock_->SetStyle(calcExtentBaseStyle_);
  charWidth_ = fontStock_->GetCharAdvance();
  charHeight_ = fontStock_->GetCharHeight();
  SetStyle(Value->Style());
}

void TheTextDrawer::SetBaseStyle(TFontStyles Value) {
  if (calcExtentBaseStyle_ == Value) return;
  calcExtentBaseStyle_ = Value;
  // The spacing array holds the old cell width, so it is dropped and refilled by the next
  // ExtTextOut.
  ReleaseETODist();
  fontStock_->SetStyle(Value);
  charWidth_ = fontStock_->GetCharAdvance();
  charHeight_ = fontStock_->GetCharHeight();
}

void TheTextDrawer::SetStyle(TFontStyles Value) {
  fontStock_->SetStyle(Value);
  AfterStyleSet();
}

void TheTextDrawer::AfterStyleSet() {
  HFONT f = fontStock_->FontHandle();
  if (f != currentFont_) {
    currentFont_ = f;
    // Outside a painting pass the handle is just remembered; BeginDrawing selects it into the
    // context.
    if (dc_) SelectObject(dc_, currentFont_);
  }
}

void TheTextDrawer::BeginDrawing(HDC DC) {
  // Nested passes on the same context are only counted. A different or null context fails the
  // assertion below.
  if (dc_ == DC && DC) {
    ++drawingCount_;
    return;
  }
  DRAWER_ASSERT(dc_ == nullptr && DC != nullptr && drawingCount_ == 0,
                "A text drawer can paint on one device context at a time.");
  dc_ = DC;
  // Saves the whole context state, so the font, colours and character spacing set below are undone
  // by the outermost EndDrawing.
  saveDC_ = SaveDC(DC);
  // The handle may have been released since the last pass.
  fontStock_->SetStyle(fontStock_->Style());
  currentFont_ = fontStock_->FontHandle();
  SelectObject(DC, currentFont_);
  // Colours and extra spacing may have been set while no context was attached, so the remembered
  // values are applied now.
  SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(color_)));
  SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(bkColor_)));
  DoSetCharExtra(charExtra_);
  drawingCount_ = 1;
}

void TheTextDrawer::EndDrawing() {
  DRAWER_ASSERT(drawingCount_ >= 1, "EndDrawing without BeginDrawing.");
  --drawingCount_;
  // Inner calls just lower the count; the outermost one restores the context and detaches it,
  // after which another context may be used.
  if (drawingCount_ <= 0) {
    if (saveDC_) RestoreDC(dc_, saveDC_);
    saveDC_ = 0;
    dc_ = nullptr;
    drawingCount_ = 0;
  }
}

void TheTextDrawer::SetForeColor(TColor Value) {
  if (color_ == Value) return;
  color_ = Value;
  if (dc_) SetTextColor(dc_, static_cast<COLORREF>(ColorToRGB(Value)));
}

void TheTextDrawer::SetBackColor(TColor Value) {
  if (bkColor_ == Value) return;
  bkColor_ = Value;
  if (dc_) SetBkColor(dc_, static_cast<COLORREF>(ColorToRGB(Value)));
}

void TheTextDrawer::SetCharExtra(int Value) {
  if (charExtra_ == Value) return;
  charExtra_ = Value;
  ReleaseETODist();  // the cells change width
  DoSetCharExtra(Value);
}

void TheTextDrawer::DoSetCharExtra(int Value) {
  if (dc_) SetTextCharacterExtra(dc_, Value);
}

void TheTextDrawer::TextOut(int X, int Y, const char* Text, int Length) {
  ++drawCalls_;
  ::TextOut(dc_, X, Y, Text, Length);
}

void TheTextDrawer::ExtTextOut(int X, int Y, UINT Options, const TRect& ARect, const char* Text,
                               int Length) {
  if (Length < 0) Length = 0;
  if (static_cast<int>(etoDist_.size()) < Length) {
    // Rounds up to the next multiple of 64 above Length: 10 gives 64, 64 gives 128 and 100 gives
    // 128. Shorter runs then reuse the array without refilling it.
    std::size_t newLen = static_cast<std::size_t>((Length / 64) * 64 + 64);
    etoDist_.resize(newLen, GetCharWidth());
    // resize sets only the entries it adds, so the fill gives the earlier ones the current cell
    // width as well.
    std::fill(etoDist_.begin(), etoDist_.end(), GetCharWidth());
  }
  ++drawCalls_;
  ::ExtTextOut(dc_, X, Y, Options, &ARect, Text, Length, etoDist_.data());
}

// The measured cell size stays valid in the drawer. The next SetStyle or outermost BeginDrawing
// takes the lock again and recreates the font if needed.
void TheTextDrawer::ReleaseTemporaryResources() {
  fontStock_->ReleaseFontHandles();
  currentFont_ = nullptr;
}
