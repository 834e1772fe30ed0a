/*
 * Loads a skin description from XML into maps of fonts, styles and layouts, and answers lookups on
 * them. Skin::Load has a SkinReader walk the main file and, by recursion, its includes; fonts,
 * styles and layouts are stored by name, so a later definition replaces an earlier one. The first
 * failure is kept with its file and line, unwinds through false returns and makes Load return
 * null. Names that styles refer to are not checked while loading: Resolve, FontFor and Image look
 * them up when asked and cope with a missing one.
 */
#include "outside/qorvel/skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <set>

namespace qorvel {

namespace {

// The main file has depth 0, so 16 nested levels of includes are accepted. This limit is also what
// ends a file that includes itself: the load fails instead of recursing without end.
constexpr int kMaxIncludeDepth = 16;

// The element names accepted inside a layout. A new node kind must be added here too, or ReadNode
// refuses every layout that uses it. "layout" is absent, so layouts cannot be nested.
const std::set<QString>& NodeKinds() {
    static const std::set<QString> kinds = {
        QStringLiteral("panel"),      QStringLiteral("text"),       QStringLiteral("button"),
        QStringLiteral("checkbox"),   QStringLiteral("radiogroup"), QStringLiteral("radio"),
        QStringLiteral("progress"),   QStringLiteral("host"),       QStringLiteral("itemlist"),
        QStringLiteral("listctrl"),   QStringLiteral("scrollbar"),  QStringLiteral("tabgroup"),
        QStringLiteral("tab"),        QStringLiteral("image"),      QStringLiteral("rowlist"),
        QStringLiteral("impanelnode")};
    return kinds;
}

// An empty result means the text is no colour, which ReadLook turns into a load error.
std::optional<QColor> ParseColor(const QString& text) {
    if (text == QLatin1String("transparent")) {
        return QColor(Qt::transparent);
    }
    QColor color(text);
    if (!color.isValid()) {
        return std::nullopt;
    }
    return color;
}

// Demands exactly `count` numbers, with spaces around each allowed. "8, 8" passes for 2, while
// "8,8," splits into three parts and fails, as does any part that is not an integer.
std::optional<std::vector<int>> ParseInts(const QString& text, size_t count) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (static_cast<size_t>(parts.size()) != count) {
        return std::nullopt;
    }
    std::vector<int> values;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
        values.push_back(value);
    }
    return values;
}

// One number serves all four sides; four are taken as left, top, right, bottom, so "4,2,4,2" gives
// 4 at the sides and 2 above and below. Two or three numbers are refused.
std::optional<QMargins> ParseMargins(const QString& text) {
    if (const auto one = ParseInts(text, 1)) {
        const int v = (*one)[0];
        return QMargins(v, v, v, v);
    }
    if (const auto four = ParseInts(text, 4)) {
        return QMargins((*four)[0], (*four)[1], (*four)[2], (*four)[3]);
    }
    return std::nullopt;
}

// Words add up, and an axis left unnamed gets its default: "right" becomes right and vertically
// centred, "top" becomes top left. "center" covers both axes. One unknown word makes the whole
// value invalid.
std::optional<Qt::Alignment> ParseAlign(const QString& text) {
    Qt::Alignment align;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("left")) {
            align |= Qt::AlignLeft;
        } else if (word == QLatin1String("right")) {
            align |= Qt::AlignRight;
        } else if (word == QLatin1String("center")) {
            align |= Qt::AlignCenter;
        } else if (word == QLatin1String("hcenter")) {
            align |= Qt::AlignHCenter;
        } else if (word == QLatin1String("top")) {
            align |= Qt::AlignTop;
        } else if (word == QLatin1String("bottom")) {
            align |= Qt::AlignBottom;
        } else if (word == QLatin1String("vcenter")) {
            align |= Qt::AlignVCenter;
        } else {
            return std::nullopt;
        }
    }
    if (!(align & Qt::AlignHorizontal_Mask)) {
        align |= Qt::AlignLeft;
    }
    if (!(align & Qt::AlignVertical_Mask)) {
        align |= Qt::AlignVCenter;
    }
    return align;
}

}  // namespace

// Copies only what `over` has set, so the order of calls decides which value wins. A field once
// set can be replaced but not made unset again: a style cannot drop an inherited field by leaving
// it out. A field added to Look needs its line here, or it is lost in Resolve.
void Look::MergeFrom(const Look& over) {
    auto take = [](auto& mine, const auto& theirs) {
        if (theirs) {
            mine = theirs;
        }
    };
    take(background, over.background);
    take(border, over.border);
    take(borderWidth, over.borderWidth);
    take(radius, over.radius);
    take(color, over.color);
    take(font, over.font);
    take(align, over.align);
    take(padding, over.padding);
    take(image, over.image);
    take(slice, over.slice);
    take(icon, over.icon);
    take(iconSize, over.iconSize);
    take(iconAlign, over.iconAlign);
    take(iconGap, over.iconGap);
}

// Skin::Image fills at most one of the two members. With neither, the result is an invalid QSize,
// not one of 0 by 0.
QSize Picture::NaturalSize() const {
    if (!bitmap.isNull()) {
        return bitmap.size();
    }
    return drawing ? drawing->defaultSize() : QSize();
}

// Reads a description file and its includes into a skin.
class SkinReader {
  public:
    explicit SkinReader(Skin& skin) : skin_(skin) {}

    bool ReadFile(const QString& path, int depth) {
        if (depth > kMaxIncludeDepth) {
            return Fail(path, 0, QStringLiteral("includes nest too deep"));
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return Fail(path, 0, QStringLiteral("cannot be read"));
        }
        QXmlStreamReader xml(&file);
        // Malformed XML before the root element ends up in this message too, since
        // readNextStartElement returns false for it.
        if (!xml.readNextStartElement() || xml.name() != QLatin1String("skin")) {
            return Fail(path, xml.lineNumber(), QStringLiteral("has no <skin> root"));
        }
        // Every branch must read its element up to the end tag; otherwise the next turn would step
        // into its children and take them for top-level elements. The loop ends at </skin> and on
        // an XML error alike, hence the hasError check after it.
        while (xml.readNextStartElement()) {
            const QString element = xml.name().toString();
            bool ok = true;
            if (element == QLatin1String("include")) {
                const QString name = xml.attributes().value(QLatin1String("file")).toString();
                // Name and line are taken before the skip, which moves the reader on past this
                // element.
                const qint64 line = xml.lineNumber();
                xml.skipCurrentElement();
                if (name.isEmpty()) {
                    return Fail(path, line, QStringLiteral("include without file"));
                }
                // Relative to the including file, not to the main one. The include is read on the
                // spot, so definitions further down in this file override those it brings in.
                ok = ReadFile(QFileInfo(path).dir().filePath(name), depth + 1);
            } else if (element == QLatin1String("font")) {
                ok = ReadFont(xml, path);
            } else if (element == QLatin1String("style")) {
                ok = ReadStyle(xml, path);
            } else if (element == QLatin1String("layout")) {
                ok = ReadLayout(xml, path);
            } else {
                return Fail(path, xml.lineNumber(),
                            QStringLiteral("unknown element <%1>").arg(element));
            }
            if (!ok) {
                return false;
            }
        }
        if (xml.hasError()) {
            return Fail(path, xml.lineNumber(), xml.errorString());
        }
        return true;
    }

    QString error;

  private:
    bool Fail(const QString& path, qint64 line, const QString& why) {
        if (error.isEmpty()) {
            error = QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(why);
        }
        return false;
    }

    bool ReadFont(QXmlStreamReader& xml, const QString& path) {
        const auto attributes = xml.attributes();
        const QString name = attributes.value(QLatin1String("name")).toString();
        bool sizeOk = false;
        const int size = attributes.value(QLatin1String("size")).toInt(&sizeOk);
        // A missing size fails the conversion, so it is caught along with a size of zero or less.
        if (name.isEmpty() || !sizeOk || size <= 0) {
            return Fail(path, xml.lineNumber(), QStringLiteral("a font needs a name and a size"));
        }
        auto font = std::make_unique<FontObject>();
        const QString family = attributes.value(QLatin1String("family")).toString();
        if (!family.isEmpty()) {
            // A comma-separated list gives fallback families, in order of preference.
            font->font.setFamilies(family.split(QLatin1Char(',')));
        }
        font->font.setPixelSize(size);
        // Only "1" makes the font bold; "true" reads as not bold.
        font->font.setBold(attributes.value(QLatin1String("bold")) == QLatin1String("1"));
        skin_.fonts_[name] = std::move(font);
        xml.skipCurrentElement();
        return true;
    }

    // Serves the <style> element and its state elements alike. Each value is stored first and
    // checked after; a bad one may leave a partly filled look, which does no harm because the
    // whole load then fails.
    bool ReadLook(const QXmlStreamAttributes& attributes, Look& look, const QString& path,
                  qint64 line) {
        for (const QXmlStreamAttribute& a : attributes) {
            const QString key = a.name().toString();
            const QString value = a.value().toString();
            bool ok = true;
            // These two belong to the style itself and are read by ReadStyle; without this branch
            // they would count as unknown attributes.
            if (key == QLatin1String("name") || key == QLatin1String("based-on")) {
                continue;
            } else if (key == QLatin1String("background")) {
                ok = (look.background = ParseColor(value)).has_value();
            } else if (key == QLatin1String("border")) {
                ok = (look.border = ParseColor(value)).has_value();
            } else if (key == QLatin1String("color")) {
                ok = (look.color = ParseColor(value)).has_value();
            } else if (key == QLatin1String("border-width") || key == QLatin1String("radius") ||
                       key == QLatin1String("icon-gap")) {
                // The conditional below picks the field to assign to, so the three integer
                // attributes share one conversion.
                const int number = value.toInt(&ok);
                (key == QLatin1String("radius")         ? look.radius
                 : key == QLatin1String("border-width") ? look.borderWidth
                                                        : look.iconGap) = number;
            } else if (key == QLatin1String("font")) {
                // Kept as a bare name, so a style may come before its font or in another file.
                look.font = value;
            } else if (key == QLatin1String("align")) {
                ok = (look.align = ParseAlign(value)).has_value();
            } else if (key == QLatin1String("padding")) {
                ok = (look.padding = ParseMargins(value)).has_value();
            } else if (key == QLatin1String("slice")) {
                ok = (look.slice = ParseMargins(value)).has_value();
            } else if (key == QLatin1String("image")) {
                look.image = value;
            } else if (key == QLatin1String("icon")) {
                look.icon = value;
            } else if (key == QLatin1String("icon-align")) {
                look.iconAlign = value;
            } else if (key == QLatin1String("icon-size")) {
                const auto size = ParseInts(value, 2);
                ok = size.has_value();
                if (ok) {
                    look.iconSize = QSize((*size)[0], (*size)[1]);
                }
            } else {
                return Fail(path, line, QStringLiteral("unknown style attribute %1").arg(key));
            }
            if (!ok) {
                return Fail(path, line, QStringLiteral("bad value of %1: %2").arg(key, value));
            }
        }
        return true;
    }

    // The element's own attributes form the normal look and must be read before the loop, which
    // moves the reader on to the state elements. An XML error inside just ends the loop; ReadFile
    // reports it afterwards.
    bool ReadStyle(QXmlStreamReader& xml, const QString& path) {
        Style style;
        style.name = xml.attributes().value(QLatin1String("name")).toString();
        style.basedOn = xml.attributes().value(QLatin1String("based-on")).toString();
        if (style.name.isEmpty()) {
            return Fail(path, xml.lineNumber(), QStringLiteral("a style needs a name"));
        }
        if (!ReadLook(xml.attributes(), style.normal, path, xml.lineNumber())) {
            return false;
        }
        while (xml.readNextStartElement()) {
            const QString state = xml.name().toString();
            Look* look = state == QLatin1String("hover")      ? &style.hover
                         : state == QLatin1String("pressed")  ? &style.pressed
                         : state == QLatin1String("disabled") ? &style.disabled
                         : state == QLatin1String("checked")  ? &style.checked
                                                              : nullptr;
            if (!look) {
                return Fail(path, xml.lineNumber(),
                            QStringLiteral("unknown state <%1>").arg(state));
            }
            if (!ReadLook(xml.attributes(), *look, path, xml.lineNumber())) {
                return false;
            }
            xml.skipCurrentElement();
        }
        // std::move is only a cast, so the key is still copied from an intact name before the
        // assignment empties `style`.
        skin_.styles_[style.name] = std::move(style);
        return true;
    }

    // Fills `node` from the current element and then its children, depth first. Attributes are
    // stored unchecked; only the kinds of children are tested here.
    bool ReadNode(QXmlStreamReader& xml, const QString& path, NodeSpec& node) {
        node.kind = xml.name().toString();
        node.file = path;
        node.line = xml.lineNumber();
        for (const QXmlStreamAttribute& a : xml.attributes()) {
            node.attributes.insert(a.name().toString(), a.value().toString());
        }
        while (xml.readNextStartElement()) {
            if (!NodeKinds().count(xml.name().toString())) {
                return Fail(path, xml.lineNumber(),
                            QStringLiteral("unknown node kind <%1>").arg(xml.name().toString()));
            }
            // The child is built in place. The reference from back() stays valid through the
            // recursion, which grows only the child's own list.
            node.children.emplace_back();
            if (!ReadNode(xml, path, node.children.back())) {
                return false;
            }
        }
        // The loop also stops on an XML error, which must be told apart from the end tag here, or
        // a cut-off node would be taken as complete.
        return !xml.hasError() || Fail(path, xml.lineNumber(), xml.errorString());
    }

    bool ReadLayout(QXmlStreamReader& xml, const QString& path) {
        NodeSpec root;
        if (!ReadNode(xml, path, root)) {
            return false;
        }
        const QString name = root.Attribute(QStringLiteral("name"));
        if (name.isEmpty()) {
            return Fail(path, root.line, QStringLiteral("a layout needs a name"));
        }
        // The root of a layout is a panel that bears the layout's name.
        root.kind = QStringLiteral("panel");
        skin_.layouts_[name] = std::move(root);
        return true;
    }

    Skin& skin_;
};

// The skin folder is that of the main file, and pictures are sought there even when an include in
// another folder names them. `error` may be null and is written only on failure; a partly filled
// skin is dropped.
std::shared_ptr<Skin> Skin::Load(const QString& path, QString* error) {
    auto skin = std::make_shared<Skin>();
    const QFileInfo info(path);
    skin->folder_ = info.absolutePath();
    skin->folderWide_ = skin->folder_.toStdWString();
    SkinReader reader(*skin);
    if (!reader.ReadFile(info.absoluteFilePath(), 0)) {
        if (error) {
            *error = reader.error;
        }
        return nullptr;
    }
    return skin;
}

// The pointer refers into the skin's map, so it must not outlive the skin.
const NodeSpec* Skin::Layout(const QString& name) const {
    const auto it = layouts_.find(name);
    return it == layouts_.end() ? nullptr : &it->second;
}

const Style* Skin::FindStyle(const QString& name) const {
    const auto it = styles_.find(name);
    return it == styles_.end() ? nullptr : &it->second;
}

// The skin keeps ownership of the returned object.
FontObject* Skin::Font(const QString& name) const {
    const auto it = fonts_.find(name);
    return it == fonts_.end() ? nullptr : it->second.get();
}

// A look that names an unknown font is treated like one that names none.
QFont Skin::FontFor(const Look& look) const {
    if (look.font) {
        if (const FontObject* font = Font(*look.font)) {
            return font->font;
        }
    }
    if (const FontObject* font = Font(QStringLiteral("font_default"))) {
        return font->font;
    }
    return QApplication::font();
}

// Parts are applied across the whole chain, one state after another, so a state beats the normal
// look even if it comes from a more basic style. If "a" sets a hover background and "b", based on
// "a", sets only a normal one, a hovered "b" shows the hover background of "a". An unknown style
// name gives an empty look.
Look Skin::Resolve(const QString& name, const NodeState& state) const {
    // The chain of based-on styles, most basic first; a loop ends the chain.
    std::vector<const Style*> chain;
    for (const Style* style = FindStyle(name); style; style = FindStyle(style->basedOn)) {
        if (std::find(chain.begin(), chain.end(), style) != chain.end()) {
            break;
        }
        // Put in front, so the named style comes last in the chain and its fields win within each
        // part.
        chain.insert(chain.begin(), style);
    }
    Look look;
    auto apply = [&](Look Style::*part) {
        for (const Style* style : chain) {
            look.MergeFrom(style->*part);
        }
    };
    apply(&Style::normal);
    if (state.checked) {
        apply(&Style::checked);
    }
    // Ends here, so a disabled node shows neither hover nor pressed, though its checked look still
    // lies beneath. For others, pressed comes after hover and wins where both set a field.
    if (state.disabled) {
        apply(&Style::disabled);
        return look;
    }
    if (state.hover) {
        apply(&Style::hover);
    }
    if (state.pressed) {
        apply(&Style::pressed);
    }
    return look;
}

// Reads a file at the first request only. A failed read is stored as a null picture as well, so
// the file is not tried again. The returned reference stays valid while the skin lives, since
// std::map does not move its entries and none are removed here. The cache is filled without a
// lock, so calls must come from one thread at a time.
const Picture& Skin::Image(const QString& file) const {
    const auto found = images_.find(file);
    if (found != images_.end()) {
        return found->second;
    }
    Picture picture;
    const QString path = QDir(folder_).filePath(file);
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        auto drawing = std::make_shared<QSvgRenderer>(path);
        // A drawing that did not load is not stored, so that IsNull() holds for it as it does for
        // an unreadable bitmap.
        if (drawing->isValid()) {
            picture.drawing = std::move(drawing);
        }
    } else {
        picture.bitmap = QImage(path);
    }
    return images_.emplace(file, std::move(picture)).first->second;
}

// Names come in the map's sorted order, not in that of the description.
std::vector<QString> Skin::LayoutNames() const {
    std::vector<QString> names;
    for (const auto& [name, description] : layouts_) {
        names.push_back(name);
    }
    return names;
}

}  // namespace qorvel
