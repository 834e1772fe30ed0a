// The phone's files on the phone channel, served from the simulator's file tree:
//   module 1 (files), each request one file record (String path, Int64 size, Int64 date,
//   Int64 attributes, String password), rename and copy two:
//     1  list a folder: one record per entry with its full path, size, date
//        (milliseconds since 1970 UTC) and attributes (0x10 folder, 0x20 file, 0x02 for
//        a name that starts with "."); status 0 and no records when it cannot be read
//     2  create a folder: one text, the path created; status 0 and none on failure
//     3  delete a file or a folder with its contents: "OK" or "FAILED"
//     5  rename or move: the new path, or an empty text on failure
//     6  copy: the new path, or an empty text on failure
//   module 19 (system), storage areas:
//     12 phone storage and 13 SD card: state, root and seven figures as decimal texts
//     53 data partition: total and free bytes as decimal texts
//   the file channels, each on a connection of its own after its 15-byte header:
//     '4' '%' download: the path (String); the reply is a header whose length counts the
//        whole file, then the file's bytes. A path that names no readable file closes
//        the connection without a reply.
//     '4' '$' upload: the path (String), then the file's bytes, which the header's length
//        does not count. The phone takes bytes until the PC has sent nothing for
//        kUploadIdleGapMs, writes them under a hidden name, moves the file into place and
//        replies "OK" ("FAILED" when it cannot be stored). A PC that closes the connection
//        instead leaves nothing behind.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

// The quiet time after which the phone takes an upload as complete: every upload ends this
// much after its last byte. A loaded PC (a parallel test run at a low priority) can stop
// sending for over half a second in the middle of a file, and the PC waits 5000 ms for the
// reply after its last byte, so the gap lies well between the two.
inline constexpr int kUploadIdleGapMs = 2000;

void RegisterFileModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim
