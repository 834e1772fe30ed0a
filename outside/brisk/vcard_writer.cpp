/*
 * Writes a contact as vCard 3.0 text at the end of a caller's string. AppendVCard sets the order
 * of the properties and passes entries to helpers for single, structured and listed values. Those
 * escape the wide text first, then AppendProperty joins name, parameters and value, converts them
 * to UTF-8 and folds the line. Folding comes last because its limit counts octets of the finished
 * line, not characters. Nothing is kept between calls.
 */
#include "outside/brisk/vcard_writer.h"

#include <string_view>
#include <vector>

#include "outside/brisk/brisk.h"
#include "outside/brisk/vcard_text.h"
#include "platform/base/text_convert.h"

namespace brisk {

// Drops each other character instead of rejecting the type, so "WORK;X=1" becomes "WORKX1" and a
// type without a usable character becomes empty.
std::string TypeText(const std::wstring& type) {
    std::string out;
    for (const wchar_t c : type) {
        if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
            c == L'-') {
            // The test above lets only ASCII through, so narrowing the wide character loses
            // nothing.
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {
// At most this much of an entry's types is written, far below what a reader takes.
constexpr std::size_t kMaxTypesText = 1024;
}  // namespace

std::string TypeParams(const std::vector<std::wstring>& params) {
    std::string types;
    for (const std::wstring& param : params) {
        const std::string type = TypeText(param);
        // A type filtered down to nothing must not leave a stray comma. One that would reach the
        // limit is skipped whole, and a shorter one after it may still fit. With 1000 characters
        // held, a type of 23 is added (1023, then 1024 with its comma) while one of 24 is skipped.
        if (!type.empty() && types.size() + type.size() < kMaxTypesText) {
            types += (types.empty() ? "" : ",") + type;
        }
    }
    return types.empty() ? std::string() : ";TYPE=" + types;
}

namespace {

std::string ParamsOf(const VCardEntry& entry) {
    return TypeParams(entry.Params());
}

// The value must arrive escaped: a raw line break in it would end the property early.
void AppendProperty(const char* name, const std::string& params, std::wstring_view value,
                    std::string& out) {
    AppendFolded(name + params + ":" + vexa::text::WideToUtf8(value), out);
}

std::wstring StructuredValue(const VCardEntry& entry) {
    std::wstring value;
    for (int i = 0; i < entry.PartCount(); ++i) {
        // Each part is escaped before joining, so a semicolon inside a part gets a backslash while
        // those between parts stay separators. Empty parts keep their position: "Lee", "" and
        // "Ann" give "Lee;;Ann".
        value += (i ? L";" : L"") + EscapeValue(entry.GetPart(i));
    }
    return value;
}

void AppendText(const char* name, const VCardEntry* entry, std::string& out) {
    // A contact without this entry gives a null pointer here; the property is then left out, as it
    // is for an entry without content.
    if (entry && entry->HasContent()) {
        AppendProperty(name, ParamsOf(*entry), EscapeValue(entry->GetValue()), out);
    }
}

// The formatted name: the one set, else the name's parts in reading order.
std::wstring FormattedName(VCardContact& contact) {
    const VCardEntry* formatted = contact.Find(VCardContact::Single::formatted_name);
    // A formatted name that is present but empty counts as not set, so the parts below are used.
    if (formatted && *formatted->GetValue()) {
        return formatted->GetValue();
    }
    const VCardEntry* name = contact.Find(VCardContact::Single::name);
    if (!name) {
        return {};
    }
    std::wstring text;
    for (const int part : {vcard_name_prefix, vcard_name_given, vcard_name_additional,
                           vcard_name_family, vcard_name_suffix}) {
        const std::wstring_view piece = name->GetPart(part);
        if (!piece.empty()) {
            // The space goes in only between pieces that have text: given "Ann" and family "Lee"
            // with the rest empty give "Ann Lee".
            text += (text.empty() ? L"" : L" ") + std::wstring(piece);
        }
    }
    return text;
}

// Tells the image format from the leading bytes. rfind with position 0 compares at the start only,
// so a large photo is not searched. An unknown format yields no parameter, and the photo is still
// written.
std::string PhotoType(const std::string& bytes) {
    if (bytes.rfind("\xFF\xD8", 0) == 0) {
        return ";TYPE=JPEG";
    }
    if (bytes.rfind("\x89PNG", 0) == 0) {
        return ";TYPE=PNG";
    }
    if (bytes.rfind("GIF8", 0) == 0) {
        return ";TYPE=GIF";
    }
    if (bytes.rfind("BM", 0) == 0) {
        return ";TYPE=BMP";
    }
    return {};
}

// The order of the rows is the order in the output. A list kind without a row here is not written
// unless AppendVCard names it itself, as it does for notes and groups.
constexpr struct {
    VCardListKind kind;
    const char* name;
} kListNames[] = {
    {vcard_tel, "TEL"},
    {vcard_email, "EMAIL"},
    {vcard_url, "URL"},
    {vcard_url2, "X-URL"},
    {vcard_address, "ADR"},
    {vcard_im_aim, "X-AIM"},
    {vcard_im_msn, "X-MSN"},
    {vcard_im_yahoo, "X-YAHOO"},
    {vcard_im_skype, "X-SKYPE"},
    {vcard_im_qq, "X-QQ"},
    {vcard_im_google_talk, "X-GOOGLE-TALK"},
    {vcard_im_icq, "X-ICQ"},
    {vcard_im_jabber, "X-JABBER"},
};

void AppendList(VCardContact& contact, VCardListKind kind, const char* name, std::string& out) {
    for (int i = 0; i < contact.GetCount(kind); ++i) {
        const VCardEntry* entry = contact.GetAt(kind, i);
        if (!entry->HasContent()) {
            continue;
        }
        // An entry with parts must not go through EscapeValue as a whole, which would escape the
        // semicolons that separate them.
        const std::wstring value =
            entry->PartCount() > 0 ? StructuredValue(*entry) : EscapeValue(entry->GetValue());
        AppendProperty(name, ParamsOf(*entry), value, out);
    }
}

}  // namespace

void AppendVCard(VCardContact& contact, std::string& out) {
    using Single = VCardContact::Single;
    out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    const VCardEntry* name = contact.Find(Single::name);
    // N and FN are written even for a contact without a name, as vCard 3.0 requires both. The four
    // semicolons stand for five empty name parts.
    AppendProperty("N", {}, name ? StructuredValue(*name) : L";;;;", out);
    AppendProperty("FN", {}, EscapeValue(FormattedName(contact)), out);
    AppendText("X-PHONETIC-FIRST-NAME", contact.Find(Single::phonetic_given), out);
    AppendText("X-PHONETIC-LAST-NAME", contact.Find(Single::phonetic_family), out);
    if (contact.IsNicknameEnabled()) {
        AppendText("NICKNAME", contact.Find(Single::nickname), out);
    }
    if (const VCardEntry* org = contact.Find(Single::org); org && org->HasContent()) {
        std::wstring value = EscapeValue(org->GetPart(vcard_org_name));
        // Without a unit no trailing semicolon is written: "Acme" stays "Acme", and with the unit
        // "Sales" it becomes "Acme;Sales".
        if (*org->GetPart(vcard_org_unit)) {
            value += L";" + EscapeValue(org->GetPart(vcard_org_unit));
        }
        AppendProperty("ORG", {}, value, out);
    }
    AppendText("TITLE", contact.Find(Single::title), out);
    for (const auto& list : kListNames) {
        AppendList(contact, list.kind, list.name, out);
    }
    AppendText("BDAY", contact.Find(Single::birthday), out);
    AppendList(contact, vcard_note, "NOTE", out);
    AppendList(contact, vcard_group, "CATEGORIES", out);
    // Base64 has no character that needs escaping, so the photo goes straight to folding.
    if (const VCardEntry* photo = contact.Find(Single::photo); photo && !photo->Data().empty()) {
        AppendFolded(
            "PHOTO;ENCODING=b" + PhotoType(photo->Data()) + ":" + EncodeBase64(photo->Data()), out);
    }
    out += "END:VCARD\r\n";
}

}  // namespace brisk
