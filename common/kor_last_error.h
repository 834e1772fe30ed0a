// The device library's last-error codes (korGetLastError, korSetLastError). The library
// sets a code only on the failures that name it; a success never resets it.
#pragma once

enum KorLastError : int {
    err_file_not_found = 20001,
    err_helper_process_failed = 20002,
    err_socket_create_failed = 20003,
    err_socket_connect_failed = 20004,
    err_socket_send_failed = 20005,
    err_socket_receive_failed = 20006,
    err_invalid_state = 20007,
    err_record_count_mismatch = 20008,
    err_reply_not_ok = 20009,
    err_reply_timeout = 20010,
    err_protocol_decode_failed = 20011,
    // 20012 is reserved.
    err_item_has_id = 20013,
    err_item_without_id = 20014,
    err_item_not_found = 20015,
    // 20016 is reserved.
    err_unknown_name_type = 20017,
    // 20018 and 20019 are reserved.
    err_invalid_format = 20020,
    err_invalid_param = 20021,
    err_text_too_long = 20022,
    // 20023 is reserved.
    err_file_open_failed = 20024,
    // 20025 is reserved.
    err_user_cancelled = 20026,
};

// The code's name as log lines spell it ("err_socket_send_failed"); null for a code
// that has no name.
constexpr const char* KorLastErrorName(int code) {
    switch (code) {
        case err_file_not_found:
            return "err_file_not_found";
        case err_helper_process_failed:
            return "err_helper_process_failed";
        case err_socket_create_failed:
            return "err_socket_create_failed";
        case err_socket_connect_failed:
            return "err_socket_connect_failed";
        case err_socket_send_failed:
            return "err_socket_send_failed";
        case err_socket_receive_failed:
            return "err_socket_receive_failed";
        case err_invalid_state:
            return "err_invalid_state";
        case err_record_count_mismatch:
            return "err_record_count_mismatch";
        case err_reply_not_ok:
            return "err_reply_not_ok";
        case err_reply_timeout:
            return "err_reply_timeout";
        case err_protocol_decode_failed:
            return "err_protocol_decode_failed";
        case err_item_has_id:
            return "err_item_has_id";
        case err_item_without_id:
            return "err_item_without_id";
        case err_item_not_found:
            return "err_item_not_found";
        case err_unknown_name_type:
            return "err_unknown_name_type";
        case err_invalid_format:
            return "err_invalid_format";
        case err_invalid_param:
            return "err_invalid_param";
        case err_text_too_long:
            return "err_text_too_long";
        case err_file_open_failed:
            return "err_file_open_failed";
        case err_user_cancelled:
            return "err_user_cancelled";
        default:
            return nullptr;
    }
}
