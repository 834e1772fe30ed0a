// The module table: every request the data systems send, by module byte and operation
// byte, with the time its reply is awaited (milliseconds, as CCommandSocket::WaitReply
// takes them). One table for the whole library; the data systems take their waits from it.
#pragma once

#include <cstdint>

#include "common/phone_modules.h"

// The wait of every request the table gives no other wait.
inline constexpr int kDefaultReplyWaitMs = 20000;
// The delete-alls of contacts, short messages and the call log wait by how much the phone
// holds (delete_all_wait.h); their rows give the wait for an empty phone.

// Operations of the contact module.
enum ContactOperation : std::uint8_t {
    contact_create = 2,
    contact_delete = 3,
    contact_update = 4,
    contact_delete_all = 18,
    contact_short_list = 34,
    contact_full_record = 35,
    contact_add_favorite = 41,
    contact_remove_favorite = 48,
};

// Operations of the group module.
enum GroupOperation : std::uint8_t {
    group_list = 1,
    group_create = 2,
    group_delete = 3,
    group_update = 4,
};

// Operations of the short-message module.
enum ShortMsgOperation : std::uint8_t {
    sms_list = 1,
    sms_store = 2,
    sms_delete = 3,
    sms_update = 4,
    sms_send = 7,
    sms_delete_all = 18,
};

// Operations of the multimedia-message module.
enum MediaMsgOperation : std::uint8_t {
    mms_store = 2,
    mms_delete = 3,
    mms_update = 4,
    mms_send = 7,
    mms_list_headers = 34,
    mms_body = 35,
};

struct PhoneOperation {
    std::uint8_t module;
    std::uint8_t operation;
    int waitMs;
    // The wait when the request carries a batch of records.
    int batchWaitMs;
};

namespace module_table {

constexpr PhoneOperation Row(std::uint8_t module, std::uint8_t operation,
                             int waitMs = kDefaultReplyWaitMs, int batchWaitMs = 0) {
    return {module, operation, waitMs, batchWaitMs != 0 ? batchWaitMs : waitMs};
}

inline constexpr PhoneOperation kRows[] = {
    // clang-format off
    Row(module_file, 1),                                  // list a folder
    Row(module_file, 2),                                  // create a folder
    Row(module_file, 3),                                  // delete
    Row(module_file, 5, 3600000),                         // rename
    Row(module_file, 6, 3600000),                         // copy
    Row(module_app, 1, 60000),                            // list
    Row(module_app, 2),                                   // install from a phone path
    Row(module_app, 3),                                   // uninstall
    Row(module_app, 5, 60000),                            // move
    Row(module_app, 34, 60000),                           // package path
    Row(module_contact, contact_create, 40000, 60000),
    Row(module_contact, contact_delete),
    Row(module_contact, contact_update, 60000),
    Row(module_contact, contact_delete_all),              // by count: delete_all_wait.h
    Row(module_contact, contact_short_list, 60000),
    Row(module_contact, contact_full_record),
    Row(module_contact, contact_add_favorite),
    Row(module_contact, contact_remove_favorite),
    Row(module_group, group_list),
    Row(module_group, group_create),
    Row(module_group, group_delete),
    Row(module_group, group_update),
    Row(module_sms, 1),                                   // list
    Row(module_sms, 2),                                   // store
    Row(module_sms, 3),                                   // delete
    Row(module_sms, 4),                                   // update
    Row(module_sms, 7),                                   // send
    Row(module_sms, 18),                                  // delete all, by count
    Row(module_mms, 34),                                  // list headers
    Row(module_mms, 35),                                  // body
    Row(module_mms, 2),                                   // store
    Row(module_mms, 3),                                   // delete
    Row(module_mms, 4),                                   // update
    Row(module_mms, 7, 120000),                           // send
    Row(module_call_log, 34, 60000),                      // list
    Row(module_call_log, 35, 60000),                      // detail
    Row(module_call_log, 2, kDefaultReplyWaitMs, 60000),  // add
    Row(module_call_log, 3),                              // delete
    Row(module_call_log, 18),                             // delete all, by count
    Row(module_calendar, 1),                              // list
    Row(module_calendar, 2),                              // add
    Row(module_calendar, 3),                              // delete
    Row(module_calendar, 4),                              // update
    Row(module_calendar, 18),                             // delete all
    Row(module_theme, 1),                                 // list
    Row(module_bookmark, 1),                              // list
    Row(module_bookmark, 2),                              // add
    Row(module_bookmark, 3),                              // delete
    Row(module_bookmark, 18),                             // delete all
    Row(module_photo, 1),                                 // list
    Row(module_photo, 2),                                 // add
    Row(module_photo, 3),                                 // delete
    Row(module_photo, 4),                                 // update
    Row(module_photo, 55, 3000),                          // thumbnail
    Row(module_wallpaper, 1),                             // list
    Row(module_wallpaper, 3),                             // delete
    Row(module_wallpaper, 9, 60000),                      // set
    Row(module_ring, 1),                                  // list
    Row(module_ring, 3),                                  // delete
    Row(module_ring, 9),                                  // set the default
    Row(module_system, 10, 2000),                         // service version
    Row(module_system, 12),                               // phone storage
    Row(module_system, 13),                               // SD card
    Row(module_system, 16),                               // device strings
    Row(module_system, 17, 300000),                       // backup stream
    Row(module_system, 19, 3000000),                      // restore stream
    Row(module_system, 39),                               // firmware update
    Row(module_system, 49),                               // backup support
    Row(module_system, 50),                               // SIM list
    Row(module_system, 53),                               // data partition
    Row(module_system, 54, 1000),                         // platform value
    Row(module_setting, 1),                               // list
    Row(module_setting, 9),                               // apply
    Row(module_summary, 1),                               // totals
    Row(module_ping, kPingOperation),
    Row(module_capture, 20),                              // one screen frame
    Row(module_transfer, 33),                             // Wi-Fi discovery
    Row(module_transfer, 36),                             // upload
    Row(module_transfer, 37),                             // download
    Row(module_clock, 1),                                 // list
    Row(module_clock, 2),                                 // add
    Row(module_clock, 18),                                // delete all
    Row(module_agent, 1, 2000),                           // version name of the companion app
    // clang-format on
};

}  // namespace module_table

// The table's row for a request, or null when the table does not list it.
constexpr const PhoneOperation* FindPhoneOperation(std::uint8_t module, std::uint8_t operation) {
    for (const PhoneOperation& row : module_table::kRows) {
        if (row.module == module && row.operation == operation) {
            return &row;
        }
    }
    return nullptr;
}

// How long the reply of a request is awaited; kDefaultReplyWaitMs for one the table does
// not list.
constexpr int ReplyWaitMs(std::uint8_t module, std::uint8_t operation, bool batch = false) {
    const PhoneOperation* row = FindPhoneOperation(module, operation);
    if (!row) {
        return kDefaultReplyWaitMs;
    }
    return batch ? row->batchWaitMs : row->waitMs;
}
