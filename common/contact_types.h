// The type codes of a contact's rows and the structured name that the contact pages hand
// to the device library. The codes are those of Android's contacts provider, the phone's
// contact store: each is the type byte of a data row of its kind.
#pragma once

#include <string>

namespace vexa {

// Which name part vexa::Contact::SetName changes.
enum NameType : int {
    name_given = 1,
    name_family = 2,
    name_prefix = 3,
    name_middle = 4,
    name_suffix = 5,
    name_phonetic_given = 6,
    name_phonetic_middle = 7,
    name_phonetic_family = 8,
    name_nickname = 9,
    name_org_company = 10,
    name_org_position = 11,
    name_org_department = 12,
};

// Phone number types. The phone's other codes (6 pager, 8 callback, 10 company main, 12 and
// above) are not kept on the PC: rows with them are dropped when read.
enum PhoneType : int {
    phone_custom = 0,
    phone_home = 1,
    phone_mobile = 2,
    phone_work = 3,
    phone_work_fax = 4,
    phone_home_fax = 5,
    phone_other = 7,
    phone_car = 9,
    phone_isdn = 11,
};

// E-mail types; rows with 4 (mobile) and above are dropped when read.
enum EmailType : int {
    email_custom = 0,
    email_home = 1,
    email_work = 2,
    email_other = 3,
};

// Instant-messaging protocols. They travel as decimal text in data5 of the row, not in its
// type byte; rows whose protocol is not 0..8 are dropped when read.
enum ImType : int {
    im_aim = 0,
    im_msn = 1,  // Windows Live
    im_yahoo = 2,
    im_skype = 3,
    im_qq = 4,
    im_google_talk = 5,
    im_icq = 6,
    im_jabber = 7,
    im_netmeeting = 8,
    im_none = 9,
};

enum AddressType : int {
    address_custom = 0,
    address_home = 1,
    address_work = 2,
    address_other = 3,
};

enum OrgaType : int {
    orga_custom = 0,
    orga_work = 1,
    orga_other = 2,
};

// Web address types; rows with 3, 4 or 6 are dropped when read.
enum WebType : int {
    web_custom = 0,
    web_homepage = 1,
    web_blog = 2,
    web_profile = 3,
    web_home = 4,
    web_work = 5,
    web_ftp = 6,
    web_other = 7,
};

// The name parts of a contact in the order the contact pages exchange them; the phonetic
// middle name is not among them.
struct tagCONTACT_FORMATED_NAME {
    std::wstring familyName;
    std::wstring givenName;
    std::wstring prefix;
    std::wstring middleName;
    std::wstring suffix;
    std::wstring phoneticFamilyName;
    std::wstring phoneticGivenName;
};

}  // namespace vexa
