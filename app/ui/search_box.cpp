/*
 * Provides a search field with a hint picture behind its text, and reports the trimmed text to a
 * window chosen by the owner. A change in the edit goes through OnChildNotify and OnTextChanged,
 * which sends kChangedMessage to the parent; the box answers with Commit, which stores the text
 * and posts it on. Painting takes another path: an event filter asks CtlColor for the background
 * brush before the edit draws itself.
 */
#include "app/ui/search_box.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>

#include <cwctype>

#include "app/ui/bitmap_resources.h"
#include "outside/jotter/jotter.h"

namespace skin = vexa::app::search_box_skin;

// Paints the edit's background (the hint or white) before the edit paints its text over it;
// a multi-line edit paints on its viewport.
class SearchEditPainter : public QObject {
  public:
    SearchEditPainter(CSearchEdit& edit, QWidget* surface) : edit_(edit), surface_(surface) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The local painter ends with this block, before the edit opens its own on the same
        // surface, and the false result lets the edit's painting go on.
        if (event->type() == QEvent::Paint && watched == surface_) {
            const QBrush background = edit_.CtlColor();
            QPainter painter(surface_);
            painter.setBrushOrigin(0, 0);
            painter.fillRect(surface_->rect(), background);
        }
        return false;
    }

  private:
    CSearchEdit& edit_;
    QWidget* surface_;
};

std::wstring TrimWhiteSpace(const std::wstring& text) {
    // The answer of iswspace depends on the locale, so 0x3000 is tested separately.
    auto blank = [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) || c == 0x3000; };
    size_t start = 0;
    size_t end = text.size();
    while (start < end && blank(text[start])) {
        ++start;
    }
    // The bound at start keeps an all-blank text from running below index 0; it comes out empty.
    // For "  ab " start is 2 and end is 4, which gives "ab".
    while (end > start && blank(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

CSearchEdit::CSearchEdit() : m_brHint(Qt::white), m_brNormal(QColor(255, 255, 255)) {}

CSearchEdit::~CSearchEdit() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

int CSearchEdit::OnCreate() {
    if (CEdit::OnCreate() == -1) {
        return -1;
    }
    m_pFont = SkinFont();
    SetFont(m_pFont, TRUE);
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget())) {
        edit->setFrame(false);
        QPalette palette = edit->palette();
        // The edit's own base colour would cover the background that the filter has just painted.
        palette.setBrush(QPalette::Base, Qt::transparent);
        edit->setPalette(palette);
        // Qt does not own an event filter, so painter_ keeps it alive; destroying it also removes
        // it from the edit.
        painter_ = std::make_unique<SearchEditPainter>(*this, edit);
        edit->installEventFilter(painter_.get());
    } else if (auto* area = qobject_cast<QAbstractScrollArea*>(GetWidget())) {
        area->setFrameShape(QFrame::NoFrame);
        QPalette palette = area->viewport()->palette();
        palette.setBrush(QPalette::Base, Qt::transparent);
        area->viewport()->setPalette(palette);
        painter_ = std::make_unique<SearchEditPainter>(*this, area->viewport());
        area->viewport()->installEventFilter(painter_.get());
    }
    return 0;
}

void CSearchEdit::SetHintBitmap(WORD bitmapId) {
    const QImage hint = LoadBitmapResource(bitmapId);
    if (hint.isNull()) {
        return;
    }
    m_brHint = QBrush(hint);
    Invalidate(TRUE);
}

const MessageMap* CSearchEdit::GetMessageMap() const {
    static const MessageMap map{CEdit::GetMessageMap(), {OnMessage(WM_CHAR, &CSearchEdit::OnChar)}};
    return &map;
}

LRESULT CSearchEdit::OnChar(WPARAM wParam, LPARAM lParam) {
    // Taken before DefWindowProc handles the character, so this is the text as it was before the
    // key.
    m_strLastText = GetWindowText();
    Invalidate(TRUE);
    return DefWindowProc(WM_CHAR, wParam, lParam);
}

BOOL CSearchEdit::PreTranslateMessage(MSG* msg) {
    m_bFocused = GetFocus() == this ? 1 : 0;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_SHIFT &&
        (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)) {
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

LRESULT CSearchEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        // The hint comes and goes with the focus.
        m_bFocused = message == WM_SETFOCUS ? 1 : 0;
        Invalidate(TRUE);
    }
    return CEdit::DefWindowProc(message, wParam, lParam);
}

QBrush CSearchEdit::CtlColor() {
    m_strText = GetWindowText();
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget())) {
        const QColor colour = ToQColor(m_crText);
        // Setting a palette asks for a repaint, and this runs during painting, so an unconditional
        // call would keep the edit repainting.
        if (edit->palette().color(QPalette::Text) != colour) {
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Text, colour);
            edit->setPalette(palette);
        }
    }
    if (CWnd* parent = GetParent()) {
        // The parent gets a pointer to the member, which the next paint overwrites; it has to copy
        // the text to keep it.
        parent->SendMessage(kPaintedMessage, reinterpret_cast<WPARAM>(&m_strText), 0);
    }
    return ShowsHint() ? m_brHint : m_brNormal;
}

BOOL CSearchEdit::OnChildNotify(WORD code) {
    if (code != EN_CHANGE) {
        return CEdit::OnChildNotify(code);
    }
    OnTextChanged();
    return TRUE;
}

void CSearchEdit::OnTextChanged() {
    const std::wstring text = GetWindowText();
    m_strText = text;
    Invalidate(TRUE);
    // Deleting the last character still counts: m_strLastText holds "a" while the text is empty.
    // Only when both are empty is the parent not told.
    if (!m_strLastText.empty() || !text.empty()) {
        if (CWnd* parent = GetParent()) {
            parent->SendMessage(kChangedMessage, 0, 0);
        }
    }
}

CSearchBox::~CSearchBox() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

BOOL CSearchBox::Create(const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, L"SEARCH_BOX_WND", L"", WS_CHILD | WS_VISIBLE, rect,
                    parent ? parent->GetSafeHwnd() : nullptr, id);
}

int CSearchBox::OnCreate() {
    if (CSkinWnd::OnCreate() == -1) {
        return -1;
    }
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    RECT client{};
    GetClientRect(&client);
    // OnSize must give the same place. For a client area of 200 by 30 this is 5, 5 to 165, 29, and
    // OnSize gives 5, 5 with a size of 160 by 24.
    const RECT editRect{5, client.top + 5, client.right - 35, client.bottom - 1};
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, editRect, this,
                       kEditId)) {
        LOG_Error("[CSearchBox] the edit cannot be made.%s:%d", __FILE__, __LINE__);
        return -1;
    }
    return 0;
}

void CSearchBox::OnSize(UINT type, int cx, int cy) {
    CSkinWnd::OnSize(type, cx, cy);
    // A size message can come before OnCreate has made the edit.
    if (m_edit.GetSafeHwnd()) {
        RECT client{};
        GetClientRect(&client);
        m_edit.MoveWindow(5, client.top + 5, client.right - 40, client.bottom - client.top - 6);
    }
}

const MessageMap* CSearchBox::GetMessageMap() const {
    static const MessageMap map{
        CSkinWnd::GetMessageMap(),
        {OnMessage(CSearchEdit::kChangedMessage, &CSearchBox::OnEditChanged)}};
    return &map;
}

LRESULT CSearchBox::OnEditChanged(WPARAM, LPARAM) {
    Commit();
    return 0;
}

BOOL CSearchBox::PreTranslateMessage(MSG* msg) {
    // Enter reports the text again even when it has not changed, and the key still goes on to the
    // base class.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        Commit();
    }
    return CSkinWnd::PreTranslateMessage(msg);
}

void CSearchBox::Commit() {
    m_strSearch = TrimWhiteSpace(m_edit.GetWindowText());
    // m_strSearch is updated even when there is no window to notify.
    if (IsWindow(m_hNotifyWnd) && m_nNotifyMessage > 0) {
        PostMessageWithData(m_hNotifyWnd, m_nNotifyMessage, m_strSearch);
    }
    UpdateWindow();
}

void CSearchBox::SetText(const std::wstring& text) {
    // With this cleared, an empty text meets the silent case in OnTextChanged, so emptying the box
    // from code sends no kChangedMessage and does not run Commit.
    if (text.empty()) {
        m_edit.m_strLastText.clear();
    }
    if (m_edit.GetWindowText() == text) {
        // Setting the same text is still a change to the edit's listeners.
        m_edit.OnTextChanged();
        return;
    }
    m_edit.SetWindowText(text.c_str());
}

// Returns the text as typed, with its outer blanks, unlike m_strSearch.
std::wstring CSearchBox::GetText() const {
    return m_edit.GetWindowText();
}
