// libBrisk, the suite's vCard library: reads vCard files of versions 2.1, 3.0 and 4.0 into a
// list of contact objects and writes such a list as vCard 3.0 (UTF-8, CR LF line ends, lines
// folded at 75 octets).
//
// A list (VCardList, made by LVCARD_NewMultiContactVcard and freed with
// LVCARD_FreeMultiContactVcard) owns its contacts; a contact owns its entries. A contact has
// one entry per single-valued property, made on first use, and a list of entries per repeated
// property. An entry read from a file is "present"; so is one whose value or parts were set.
// Entries with nothing in them are not written.
//
// Property names in the file: N, FN, NICKNAME, ORG, TITLE, BDAY, TEL, EMAIL, URL, ADR, NOTE,
// PHOTO, CATEGORIES (group names, one entry per category), X-PHONETIC-FIRST-NAME and
// X-PHONETIC-LAST-NAME, X-URL (the second web list) and one property per instant-messaging
// protocol: X-AIM, X-MSN, X-YAHOO, X-SKYPE, X-QQ, X-GOOGLE-TALK, X-ICQ, X-JABBER.
//
// Texts are wide, never null when returned by a getter of a value or part; a null text given
// to a setter counts as empty. No operation throws.
//
// Reading costs what the phone can hold, whatever the file: a text value beyond
// kVCardMaxValueBytes, a photo beyond kVCardMaxPhotoBytes and the entries of a contact beyond
// kVCardMaxEntries are refused (named in the contact's refusals, the rest of the contact is
// kept); contacts beyond the list's contact limit or beyond kVCardMaxListBytes of kept values
// are refused whole and counted. A file that is UTF-16 (with its byte-order mark) is read as
// the same text in UTF-8.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#define BRISK_API __attribute__((visibility("default")))

// The repeated properties of a contact.
enum VCardListKind : int {
    vcard_tel = 0,
    vcard_email,
    vcard_url,
    vcard_url2,  // the second web list, read only from files that carry it
    vcard_address,
    vcard_note,
    vcard_group,
    vcard_im_aim,
    vcard_im_msn,  // Windows Live
    vcard_im_yahoo,
    vcard_im_skype,
    vcard_im_qq,
    vcard_im_google_talk,
    vcard_im_icq,
    vcard_im_jabber,
    vcard_list_kind_count
};

// The parts of a structured entry, by index.
enum VCardNamePart : int {
    vcard_name_family = 0,
    vcard_name_given,
    vcard_name_additional,
    vcard_name_prefix,
    vcard_name_suffix
};
enum VCardAddressPart : int {
    vcard_adr_pobox = 0,
    vcard_adr_extended,
    vcard_adr_street,
    vcard_adr_locality,
    vcard_adr_region,
    vcard_adr_postal_code,
    vcard_adr_country
};
enum VCardOrgPart : int { vcard_org_name = 0, vcard_org_unit };

// The form of photo bytes: the image file's own bytes (the only form offered).
inline constexpr int kVCardPhotoRawBytes = 1;

// What reading keeps at most (see above).
inline constexpr std::size_t kVCardMaxValueBytes = 64 * 1024;
inline constexpr std::size_t kVCardMaxPhotoBytes = 16u << 20;
inline constexpr int kVCardMaxEntries = 2000;
inline constexpr std::size_t kVCardMaxListBytes = 128u << 20;
inline constexpr int kVCardDefaultContactLimit = 100000;

class BRISK_API VCardEntry {
  public:
    // What an entry holds and which type parameters count as standard for it.
    enum class Kind { text, name, address, org, photo, tel, email, url };

    explicit VCardEntry(Kind kind);
    ~VCardEntry();
    VCardEntry(const VCardEntry&) = delete;
    VCardEntry& operator=(const VCardEntry&) = delete;

    Kind GetKind() const { return kind_; }
    bool IsPresent() const { return present_; }
    void SetPresent(bool present) { present_ = present; }

    // The value of a plain entry.
    const wchar_t* GetValue() const { return value_.c_str(); }
    void SetValue(const wchar_t* value);

    // Type parameters ("HOME", "FAX", "X-Office", ...). `reserved` is 0.
    void AddParam(const wchar_t* type, int reserved);
    // True when the type is among the entry's types, compared without regard to case.
    bool HasParam(const wchar_t* type) const;
    // The first type of a telephone, e-mail, web or address entry that the vCard standard does
    // not define for that property (such as "X-Office"); null when there is none.
    const wchar_t* GetXType() const;
    const std::vector<std::wstring>& Params() const { return params_; }

    // Parts of a name, address or organisation entry (see the part enums); an index outside
    // the entry's parts reads empty and sets nothing.
    const wchar_t* GetPart(int index) const;
    void SetPart(int index, const wchar_t* text);
    // The part appeared in the file or was set.
    bool HasPart(int index) const;
    int PartCount() const { return static_cast<int>(parts_.size()); }

    // The photo's bytes; `form` is kVCardPhotoRawBytes (any other form gives null / false).
    const unsigned char* GetData(int form, unsigned* size) const;
    bool SetData(int form, const unsigned char* bytes, unsigned size);
    const std::string& Data() const { return data_; }
    std::string& MutableData() { return data_; }

    // The entry has something to write.
    bool HasContent() const;

    // Where the entry's property line lies in the text it was read from (byte offsets of
    // the UTF-8 text, from the start of its name to the end of its line end); 0 and 0 for an
    // entry that was not read.
    std::size_t SourceBegin() const { return sourceBegin_; }
    std::size_t SourceEnd() const { return sourceEnd_; }
    void SetSource(std::size_t begin, std::size_t end) {
        sourceBegin_ = begin;
        sourceEnd_ = end;
    }

  private:
    Kind kind_;
    bool present_ = false;
    std::wstring value_;
    std::vector<std::wstring> params_;
    std::vector<std::wstring> parts_;
    std::vector<bool> partPresent_;
    std::string data_;
    std::size_t sourceBegin_ = 0;
    std::size_t sourceEnd_ = 0;
};

// A property that reading did not keep: its name ("NOTE", "PHOTO", ...) and the start of its
// value (a few dozen characters at most, empty for a photo).
struct VCardRefusal {
    std::string name;
    std::wstring start;
};

class BRISK_API VCardContact {
  public:
    VCardContact();
    ~VCardContact();
    VCardContact(const VCardContact&) = delete;
    VCardContact& operator=(const VCardContact&) = delete;

    // Single-valued properties; each accessor makes its entry on first use (null only when no
    // memory is left).
    VCardEntry* GetName();
    VCardEntry* GetFormattedName();
    // 1 lets the nickname be written; a nickname read from a file sets it too.
    void EnableNickname(int enable);
    VCardEntry* GetNickname();
    VCardEntry* GetPhoneticGivenName();
    VCardEntry* GetPhoneticFamilyName();
    VCardEntry* GetTitle();
    VCardEntry* GetBirthday();
    VCardEntry* GetOrganization();
    VCardEntry* GetPhoto();
    bool IsNicknameEnabled() const { return nicknameEnabled_; }

    // Repeated properties.
    int GetCount(VCardListKind kind) const;
    // Null for an index outside the list.
    VCardEntry* GetAt(VCardListKind kind, int index) const;
    // A new empty entry at the end of the list; null when no memory is left.
    VCardEntry* Append(VCardListKind kind);

    // The entry of a single-valued property when it was made, else null (no entry is made).
    enum class Single {
        name,
        formatted_name,
        nickname,
        phonetic_given,
        phonetic_family,
        title,
        birthday,
        org,
        photo,
        count
    };
    VCardEntry* Find(Single which) const;

    // What reading refused of this contact, in the order met.
    const std::vector<VCardRefusal>& Refusals() const { return refusals_; }
    void AddRefusal(VCardRefusal refusal);

    // Of a contact read from a text: it was a vCard 2.1, and where its END line starts.
    bool IsVersion21() const { return version21_; }
    void SetVersion21(bool version21) { version21_ = version21; }
    std::size_t EndLineOffset() const { return endLineOffset_; }
    void SetEndLineOffset(std::size_t offset) { endLineOffset_ = offset; }

  private:
    VCardEntry* Make(Single which);

    std::unique_ptr<VCardEntry> singles_[static_cast<int>(Single::count)];
    std::vector<std::unique_ptr<VCardEntry>> lists_[vcard_list_kind_count];
    bool nicknameEnabled_ = false;
    std::vector<VCardRefusal> refusals_;
    bool version21_ = false;
    std::size_t endLineOffset_ = 0;
};

class BRISK_API VCardList {
  public:
    VCardList();
    ~VCardList();
    VCardList(const VCardList&) = delete;
    VCardList& operator=(const VCardList&) = delete;

    // Replaces the list by the contacts of the file. False when the file cannot be read or is
    // damaged; the list then holds the contacts that were whole before the damage.
    bool Load(const wchar_t* path);
    // The same with a text in memory.
    bool LoadText(std::string_view text);
    // Writes every contact as vCard 3.0. The file is replaced only once it is written whole;
    // false (and the old file untouched) when that fails.
    bool Save(const wchar_t* path) const;
    // The text Save would write.
    bool SaveText(std::string& text) const;

    // The most contacts a load keeps (kVCardDefaultContactLimit unless set); the contacts
    // that a load refused for the limit or for kVCardMaxListBytes.
    void SetContactLimit(int limit) { contactLimit_ = limit; }
    int ContactLimit() const { return contactLimit_; }
    int RefusedContacts() const { return refusedContacts_; }
    void CountRefusedContact() { ++refusedContacts_; }

    int GetCount() const { return static_cast<int>(contacts_.size()); }
    // Null for an index outside the list; the list keeps ownership.
    VCardContact* GetAt(int index) const;
    // A new empty contact at the end; null when no memory is left.
    VCardContact* AppendNew();

    void Clear() {
        contacts_.clear();
        refusedContacts_ = 0;
    }
    // Takes a contact read elsewhere (the reader hands them over one by one).
    void Adopt(std::unique_ptr<VCardContact> contact);

  private:
    std::vector<std::unique_ptr<VCardContact>> contacts_;
    int contactLimit_ = kVCardDefaultContactLimit;
    int refusedContacts_ = 0;
};

extern "C" {
// A new empty list; null when no memory is left.
BRISK_API VCardList* LVCARD_NewMultiContactVcard();
// Frees the list and its contacts; null does nothing.
BRISK_API void LVCARD_FreeMultiContactVcard(VCardList* list);
}
