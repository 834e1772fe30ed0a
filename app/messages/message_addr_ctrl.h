// The recipient field of the SMS edit dialog and of the MMS composer: numbers or names
// separated by ";". While the user types, the contacts that match the piece under the caret are
// offered in a completion pop-up; a chosen one is inserted as one protected, underlined entry
// "name<number>" that the caret jumps over and Backspace deletes whole. The owner reads the
// recipients back as number texts.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/rich_edit.h"

class CPopupContactWnd;

// The recipients of a field text: the text split at ";" (no empty pieces); a piece without
// "<" is a recipient as it stands, a piece with "<" and a ">" after it gives the text between
// them, a piece with "<" and no ">" after it gives none.
std::vector<std::wstring> ParseRecipients(const std::wstring& text);

class CMessageAddrCtrl : public CRichEditCtrl {
  public:
    CMessageAddrCtrl() = default;
    ~CMessageAddrCtrl() override;

    // Creates the field and asks for the protected-text notifications.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Appends the recipients of the field's text; their number.
    int GetRecipients(std::vector<std::wstring>& out) const;
    // Replaces the current token with the entry, protected and underlined, followed by one
    // ";" (none added when one follows already); the caret goes after it. The clipboard is
    // left alone.
    void InsertEntry(const std::wstring& entry);
    // Offers the candidates under the caret: hands them to the open pop-up, or opens one and
    // inserts the row the user chooses.
    void ShowCandidates(const std::vector<int>& ids);
    // Appends plain entries ("name<number>;" each) after the text, first adding the ";" that a
    // text lacks at its end (also when there are no entries); the field takes the focus and
    // the caret goes to the end.
    void AppendEntries(const std::wstring& entries);

    // The token (the text between separators) around the selection.
    void FindCurrentToken(long start, long end, const std::wstring& text);
    std::wstring GetCurrentToken(const std::wstring& text) const;
    bool IsSeparatorAfterToken(const std::wstring& text) const;
    // The range grown over the protected characters on both sides.
    void ExpandToEntries(long start, long end, long& newStart, long& newEnd) const;

    long tokenStart = -1;
    long tokenEnd = -1;
    // The open completion pop-up, set and cleared by the pop-up itself.
    CPopupContactWnd* popup = nullptr;

  protected:
    const MessageMap* GetMessageMap() const override;
    BOOL OnNotifyReflect(const NMHDR& header, LRESULT* result) override;

  private:
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnChar(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    void ClosePopup();
};
