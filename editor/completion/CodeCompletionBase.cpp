// The completion component: owns the popup, maps its options onto it and
// opens it of a kind, with a typed text, at a screen point, sized and kept
// inside the available area of the screen.

#include <algorithm>

#include "editor/completion/CodeCompletionProposal.h"

// Keeps a completion component and its popup form in step, and works out where and how large the
// popup opens. Execute is the main path: it sets the kind, lets OnExecute refuse, copies the items
// to AssignedList, measures the popup for its kind, fits it to the work area and activates it.
// Settings are pushed to the form as they change, while the size of a list flows back from the
// form's DoHide, so the next Execute starts from it.
TCodeBaseCompletionProposal::TCodeBaseCompletionProposal(TComponent* AOwner) : TComponent(AOwner) {
  form_ = new TCodeBaseCompletionProposalForm(this);
  // The options and the popup's flags agree from the start.
  options_ = {};
  // options_ was emptied first because SetOptions returns at once on an equal set: had it held the
  // defaults already, the flags would not reach the popup.
  TCodeBaseCompletionProposal::SetOptions(DefaultProposalOptions);
  form_->SetEndOfTokenString("()[]. ");
}

TCodeBaseCompletionProposal::~TCodeBaseCompletionProposal() {
  // Closed here, while this object is still a whole TCodeBaseCompletionProposal: the form's DoHide
  // finds its owner by dynamic_cast, stores the size in it and fires OnClose, and after this body
  // the cast would give null.
  if (form_) form_->DeactivatePopup();
}

void TCodeBaseCompletionProposal::SetDefaultType(TCodeCompletionType v) { form_->SetDefaultType(v); }

void TCodeBaseCompletionProposal::SetOptions(TCodeCompletionOptions Value) {
  if (Value == options_) return;
  options_ = Value;
  form_->SetAnsiStrings(Value.Contains(scoAnsiStrings));
  form_->SetCaseSensitive(Value.Contains(scoCaseSensitive));
  form_->SetMatchText(Value.Contains(scoLimitToMatchedText));
  form_->SetCenterTitle(Value.Contains(scoTitleIsCentered));
  form_->SetUseInsertList(Value.Contains(scoUseInsertList));
  form_->SetUsePrettyText(Value.Contains(scoUsePrettyText));
  form_->SetCompleteWithTab(Value.Contains(scoCompleteWithTab));
  form_->SetCompleteWithEnter(Value.Contains(scoCompleteWithEnter));
}

void TCodeBaseCompletionProposal::SetEndOfTokenChr(const AnsiString& v) {
  if (form_->EndOfTokenString() != v) form_->SetEndOfTokenString(v);
}

void TCodeBaseCompletionProposal::Deactivate() {
  if (form_) form_->DeactivatePopup();
}

void TCodeBaseCompletionProposal::Execute(const AnsiString& s, int x, int y, TCodeCompletionType kind) {
  form_->SetDisplayType(kind);
  canExecute_ = true;
  AnsiString input = s;
  if (OnExecute) OnExecute(kind, this, input, x, y, canExecute_);
  if (!canExecute_ || form_->ItemList()->Count() == 0) {
    if (form_->Visible() && kind == ctParams) form_->DeactivatePopup();
    return;
  }
  // The popup is always a stay-on-top window of its own kind.
  TCustomCodeEdit* ed = form_->CurrentEditor();
  // Moves the popup left by the start of the word: 3 characters that are 24 pixels wide give 24 +
  // 3 * 2 = 30. A text shorter than the offset is measured whole.
  if (ed && tokenOffset_ > 0) {
    int n = std::min<int>(tokenOffset_, static_cast<int>(input.size()));
    x -= ed->Canvas()->TextWidth(input.substr(0, static_cast<std::size_t>(n))) + 3 * std::max(n - 1, 0);
  }
  // SetPosition takes its last valid line from AssignedList, so the copy has to be there before
  // SetCurrentString runs.
  form_->AssignedList()->Assign(form_->ItemList());
  form_->RecalcItemHeight();
  int h = form_->EffectiveItemHeight();
  int titleHeight = form_->Title().empty() ? 0 : form_->titleFontHeight_ + 4;
  int width = width_, height = 0;
  TCanvas* measure = form_->bitmap_->Canvas();
  measure->Font()->Assign(form_->ListFont());
  TStringList* items = form_->ItemList();
  switch (kind) {
    case ctCode: {
      form_->SetCurrentString(input);
      form_->ScrollBar()->SetVisible(true);
      height = h * nbLinesInWindow_ + titleHeight + 2 * form_->FrameSize();
      // The lines it opens on are not cut (a long signature): as wide as
      // the longest of them, within the screen (below).
      TStrings* shown = form_->AssignedList();
      int widest = 0;
      for (int i = 0; i < std::min(shown->Count(), nbLinesInWindow_); ++i)
        widest = std::max(widest, form_->UsePrettyText()
                                      ? MeasurePrettyText(measure, shown->Strings(i), form_->Columns(), form_->Images())
                                      : measure->TextWidth(shown->Strings(i)));
      width = std::max(width, widest + 2 * form_->Margin() + form_->ScrollBar()->Width() + 2 * form_->FrameSize() + 2);
      break;
    }
    case ctHint: {
      form_->ScrollBar()->SetVisible(false);
      height = items->Count() * h + 2 + 2 * form_->Margin();
      int widest = 0;
      for (int i = 0; i < items->Count(); ++i)
        widest = std::max(widest, MeasurePrettyText(measure, items->Strings(i), nullptr, form_->Images()));
      width = widest + 2 * form_->Margin() + 2;
      break;
    }
    case ctParams: {
      form_->ScrollBar()->SetVisible(false);
      height = items->Count() * h + 2 + 2 * form_->Margin();
      int widest = 0;
      for (int i = 0; i < items->Count(); ++i) {
        AnsiString plain = PrettyTextToPlainText(items->Strings(i));
        TStringList params;
        params.SetDelimiter(',');
        params.SetQuoteChar('"');
        params.SetDelimitedText(plain);
        int w = 0;
        // The formatting depends on which parameter is current, so the line is measured with none
        // (-1) and with each in turn: two parameters give k = -1, 0 and 1. The widest result
        // counts.
        for (int k = -1; k < params.Count(); ++k)
          w = std::max(w, MeasurePrettyText(measure, FormatParameterList(plain, k), form_->Columns(), form_->Images()));
        if (form_->OnMeasureItem) form_->OnMeasureItem(this, i, measure, w);
        widest = std::max(widest, w);
      }
      width = widest + 2 * form_->Margin() + 2;
      break;
    }
  }
  // Kept inside the available area of the screen holding the point; a popup
  // that would pass the bottom opens above the line.
  TRect area = WorkArea ? WorkArea(TPoint{x, y}) : Screen->MonitorFromPoint(TPoint{x, y}).WorkareaRect;
  int lineHeight = ed ? ed->LineHeight() : h;
  if (kind == ctCode) {
    // With width_ 260 and a longest line needing 400, the list opens at 400 and widenedTo_ records
    // it; DoHide then finds that width unchanged and leaves width_ at 260. Zero means the list was
    // not widened.
    width = std::min(width, std::max(width_, area.Right - area.Left));
    form_->widenedTo_ = width > width_ ? width : 0;
  }
  if (x + width > area.Right) x = std::max(area.Right - width - 5, area.Left);
  if (x < area.Left) x = area.Left;
  // With a bottom of 1000, y 900, height 200 and line height 16 the top becomes 900 - 200 - 16 - 2
  // = 682, so the popup ends at 882, above the line.
  if (y + height > area.Bottom) y = std::max(y - height - lineHeight - 2, area.Top);
  form_->SetBounds(x, y, width, height);
  if (kind == ctCode) {
    if (!options_.Contains(scoLimitToMatchedText)) {
      form_->AdjustMetrics();
      form_->AdjustScrollBarPosition();
    }
    if (form_->AssignedList()->Count() > 0) form_->ActivatePopup();
  } else {
    form_->ActivatePopup();
    form_->Repaint();
  }
}
