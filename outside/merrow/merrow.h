// libMerrow, the contact synchronisation engine between the phone's contacts and the PC's
// address book. The address book is the PC's contact store: a folder of vCards in the vdir
// convention (one "<uid>.vcf" per contact), named by the setting `[sync] PimContactsPath`
// (default "pim/contacts" under the user's data folder). Both PC applications (0 and 1) use
// that one store.
//
// One engine per process and one run at a time: LSYNC_Init, the parameters, the phone's
// contacts as TSyncPhoneBook records, the callbacks, LSYNC_Synchronize, LSYNC_DeInit. The
// engine owns the records handed to it and frees them in LSYNC_DeInit.
//
// Matching a phone contact to a card: first the link file ".vexa-links" of the folder (the
// phone's identity and its contact id to the card uid, written by every run; see
// link_file.h), then the same full name and at least one equal number (digits and "+"
// compared); two entries without any number match by the full name alone. Each card and each
// phone contact is matched at most once. A link of another phone is never used: contact ids
// are small numbers that every phone gives again. Without a phone identity
// (LSYNC_SetPhoneIdentity) no link is used or written. Links of the older format, which named
// no phone, are read once: each is kept for the phone of that run when its phone contact and
// its card still share the full name or a number, else dropped (logged); when the file also
// holds links of another phone, whose they were cannot be told and all are dropped (logged).
//
// Modes (sync mode):
// - 1, phone to PC: every record of LSYNC_AppendSingleMobileContact is written to its card
//   (a new card when none matches). A card is changed in place: the lines of the values the
//   phone changed or added are written, every other line of the card (photo, categories, IM,
//   further e-mails, UID, X- properties, ...) stays byte for byte; a name whose full name did
//   not change keeps the card's structured name.
// - 0, PC to phone: every card without a phone contact (of LSYNC_AppendMobileContact) is
//   handed to the creation callback; a card holding values its phone contact lacks is handed
//   to the updation callback (field 1 the phone contact). The phone side only ever gains
//   values.
// - 2, both: first as 0, then as 1.
// Conflict (both sides hold a different value of the same single field, mode 2) by the sync
// base: 0, the phone is the base: the card takes the phone's value and the phone is not sent
// the card's; 1, the PC is the base: the card keeps its value and the phone is sent it (an
// update adds it beside the phone's own).
// A card is rewritten only when its content changes; a phone contact is sent to the updation
// callback only when the card holds something it lacks, so a second run changes nothing.
// Every card of a run is replaced atomically; the disk is flushed once per run.
//
// The count callback hears (total, done) after every contact and once at the end; total is the
// number of contacts to look at. A nonzero return stops the run. A run that could not write
// a card or whose callback refused a contact ends with a report whose done exceeds its total.
#pragma once

#include <functional>
#include <string>

#define MERROW_API __attribute__((visibility("default")))

namespace vexa {
class Contact;
}

// One contact as the engine sees it: field 0 an int, field 1 the phone contact (null for a
// contact that exists only on the PC), fields 2 to 34 texts (see the field names).
struct TSyncPhoneBook {
    enum Field : int {
        full_name = 2,
        nickname = 3,
        mobile = 4,
        home_phone = 8,
        work_phone = 9,
        work_fax = 10,
        home_fax = 11,
        other_phones = 12,  // joined by ","
        email_other = 13,
        email_home = 14,
        email_work = 15,
        web_homepage = 16,
        web_work = 17,
        title = 18,
        company = 19,
        department = 20,
        birthday = 22,
        home_street = 24,
        home_city = 25,
        home_state = 26,
        home_country = 27,
        home_postal_code = 28,
        notes = 29,  // every note followed by "\r\n"
        work_street = 30,
        work_city = 31,
        work_state = 32,
        work_country = 33,
        work_postal_code = 34,
        first_text = 2,
        last_text = 34
    };

    // The parts of the structured name, beside the texts: family, given, middle, prefix,
    // suffix; all empty when the side has none (the full name then stands alone).
    enum NamePart : int { family = 0, given, middle, prefix, suffix, name_part_count };

    int flag = 0;
    vexa::Contact* contact = nullptr;
    std::wstring texts[last_text - first_text + 1];
    std::wstring nameParts[name_part_count];

    std::wstring& Text(int field) { return texts[field - first_text]; }
    const std::wstring& Text(int field) const { return texts[field - first_text]; }
    bool HasNameParts() const {
        for (const std::wstring& part : nameParts) {
            if (!part.empty()) {
                return true;
            }
        }
        return false;
    }
};

// A nonzero result means done. The creation callback may set the record's field 1 to the
// phone contact it made, which links the card to it for later runs.
using SyncContactCallback = std::function<int(TSyncPhoneBook*)>;
// (total, done); nonzero asks the engine to stop.
using SyncCountCallback = std::function<int(int, int)>;

extern "C" {
MERROW_API int LSYNC_Init();
MERROW_API int LSYNC_IsOutlookSupport();
MERROW_API void LSYNC_SetSyncParameter(int syncApp, int syncBase, int syncMode);
// The identity of the phone whose contacts the run synchronises (its serial number or the
// device id it reports); links are kept per phone. Null or empty: no link is used.
MERROW_API void LSYNC_SetPhoneIdentity(const wchar_t* phone);
MERROW_API void LSYNC_AppendMobileContact(TSyncPhoneBook* record);
MERROW_API void LSYNC_AppendSingleMobileContact(TSyncPhoneBook* record);
MERROW_API void LSYNC_SetMobileCreation(SyncContactCallback callback);
MERROW_API void LSYNC_SetMobileUpdation(SyncContactCallback callback);
MERROW_API void LSNC_ReturnPbCount(SyncCountCallback callback);
MERROW_API int LSYNC_Synchronize();
MERROW_API void LSYNC_DeInit();
}
