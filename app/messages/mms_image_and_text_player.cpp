/*
 * Lays out and paints a slide's picture with optional text below it. A change of slide, text or
 * window size runs Layout, which recomputes the rectangles and broken lines and reports the
 * heights to the owner; OnPaint then draws from those stored results. Frame changes and scrolling
 * keep the layout and just repaint. SetSlide clears the text, so SetText has to follow it. The
 * owner drives the animation through NextFrame, since nothing here runs a timer.
 */
#include "app/messages/mms_image_and_text_player.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <filesystem>

#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/ui/qt_text.h"

namespace {

constexpr int kTextGap = 5;
constexpr int kLineSpacing = 8;
constexpr int kMinLineBox = 15;

// The delay of every frame of a GIF, in 1/100 s.
std::vector<int> GifDelays(const std::wstring& path) {
    // Qt's milliseconds become hundredths: 120 ms gives 12, and a negative delay counts as 0.
    // Other formats give an empty list, for which FrameDelay answers 0.
    std::vector<int> delays;
    QImageReader reader(vexa::ui::ToQString(path));
    if (reader.format() != "gif") {
        return delays;
    }
    QImage frame;
    while (reader.read(&frame)) {
        delays.push_back(std::max(reader.nextImageDelay(), 0) / 10);
    }
    return delays;
}

// Breaks each "\r\n" paragraph into lines character by character at the width.
std::vector<std::wstring> BreakLines(const std::wstring& text, const QFontMetrics& metrics,
                                     int width) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(L"\r\n", start);
        const std::wstring paragraph =
            text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        std::wstring line;
        for (const wchar_t c : paragraph) {
            const std::wstring longer = line + c;
            // An empty line takes its first character even if that is wider than the width, so
            // each line holds something. If "abc" fits and "abcd" does not, "abc" is stored and
            // "d" starts the next line.
            if (!line.empty() && metrics.horizontalAdvance(vexa::ui::ToQString(longer)) > width) {
                lines.push_back(line);
                line = std::wstring(1, c);
            } else {
                line = longer;
            }
        }
        // Stored even when empty, so a blank paragraph keeps its place as a line of its own.
        lines.push_back(line);
        if (end == std::wstring::npos) {
            return lines;
        }
        start = end + 2;
    }
}

}  // namespace

CMmsImageAndTextPlayer::CMmsImageAndTextPlayer() {
    font_.setPointSize(10);
}

int CMmsImageAndTextPlayer::OnCreate() {
    Layout();
    return 0;
}

void CMmsImageAndTextPlayer::OnSize(UINT, int, int) {
    Layout();
}

void CMmsImageAndTextPlayer::SetSlide(const std::wstring& picturePath) {
    picture_.Release();
    delays_.clear();
    lines_.clear();
    lineHeights_.clear();
    pictureRect_ = textRect_ = RECT{};
    frame_ = 0;
    scroll_ = 0;
    text_.clear();
    path_ = picturePath;
    std::error_code error;
    if (!picturePath.empty() &&
        std::filesystem::exists(vexa::text::WideToUtf8(picturePath), error)) {
        if (picture_.LoadFile(picturePath)) {
            delays_ = GifDelays(picturePath);
        } else {
            LOG_Error("[CMmsImageAndTextPlayer] load slide image failed. %s:%d", __FILE__,
                      __LINE__);
        }
    }
    Layout();
    Invalidate();
}

void CMmsImageAndTextPlayer::SetText(const std::wstring& text) {
    text_ = text;
    Layout();
    Invalidate();
}

int CMmsImageAndTextPlayer::FrameDelay(UINT index) const {
    return index < delays_.size() ? delays_[index] : 0;
}

void CMmsImageAndTextPlayer::NextFrame() {
    if (!picture_.IsLoaded()) {
        return;
    }
    frame_ = frame_ + 1 >= picture_.FrameCount() ? 0 : frame_ + 1;
    picture_.SelectFrame(frame_);
    Invalidate();
}

void CMmsImageAndTextPlayer::SetScrollOffset(int offset) {
    // No upper limit is applied here; an offset past the content shows blank white.
    scroll_ = std::max(offset, 0);
    Invalidate();
}

void CMmsImageAndTextPlayer::Layout() {
    // Before the window exists the client stays 0 x 0; OnCreate lays out again with the real size.
    RECT client{};
    if (GetSafeHwnd()) {
        GetClientRect(&client);
    }
    const int width = client.right;
    const int height = client.bottom;
    int bottom = 0;
    pictureRect_ = RECT{};
    if (picture_.IsLoaded() && picture_.Width() > 0 && width > 0) {
        // A 640 x 480 picture in a 320 wide window gets scale 0.5 and becomes 320 x 240. At 800
        // wide the scale stops at 1.0 and left is 80, which centres it.
        const double scale = std::min(1.0, static_cast<double>(width) / picture_.Width());
        const int w = static_cast<int>(picture_.Width() * scale);
        const int h = static_cast<int>(picture_.Height() * scale);
        const int left = (width - w) / 2;
        pictureRect_ = RECT{left, 0, left + w, h};
        bottom = h;
    }
    textRect_ = RECT{};
    lines_.clear();
    lineHeights_.clear();
    if (!text_.empty()) {
        const QFontMetrics metrics(font_);
        lines_ = BreakLines(text_, metrics, std::max(width, 1));
        int textHeight = 0;
        for (const std::wstring& line : lines_) {
            const int lineHeight =
                metrics.boundingRect(vexa::ui::ToQString(line.empty() ? L"A" : line)).height();
            lineHeights_.push_back(lineHeight);
            textHeight += lineHeight + kLineSpacing;
        }
        const int top = bottom + kTextGap;
        textRect_ = RECT{0, top, width, top + textHeight};
        bottom = textRect_.bottom;
    }
    // SendMessage returns after the owner has handled the report, so its scroll state is current
    // before Layout ends.
    if (owner_) {
        ::SendMessage(owner_, kLayoutMessage, static_cast<WPARAM>(height),
                      static_cast<LPARAM>(std::max(height, bottom)));
    }
}

void CMmsImageAndTextPlayer::OnPaint(QPainter& painter) {
    RECT client{};
    GetClientRect(&client);
    if (client.right <= 0 || client.bottom <= 0) {
        return;
    }
    // The canvas reaches from the content's top to the bottom of the visible part, so drawing uses
    // unscrolled coordinates and the last step copies the strip that starts at scroll_.
    QImage canvas(client.right, client.bottom + scroll_, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter memory(&canvas);
        memory.setRenderHint(QPainter::SmoothPixmapTransform);
        if (picture_.IsLoaded()) {
            const RECT& r = pictureRect_;
            memory.drawImage(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                             picture_.Image());
        }
        memory.setFont(font_);
        memory.setPen(Qt::black);
        int y = textRect_.top;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const int box = std::max(lineHeights_[i], kMinLineBox);
            memory.drawText(QRect(textRect_.left, y, textRect_.right - textRect_.left, box),
                            Qt::AlignLeft | Qt::AlignVCenter, vexa::ui::ToQString(lines_[i]));
            y += lineHeights_[i] + kLineSpacing;
        }
    }
    painter.drawImage(QPoint(0, 0), canvas, QRect(0, scroll_, client.right, client.bottom));
}
