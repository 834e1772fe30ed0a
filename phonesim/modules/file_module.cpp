/*
 * Answers file and storage requests from the simulator's file tree and serves whole-file transfers
 * as streams. The request handlers share one pattern: decode the file records, take the tree from
 * the store, run one operation and turn its zero or non-zero result into a reply. The two stream
 * handlers read a path from the link first and then write their own header and bytes to it.
 * Delete, rename and upload ask the tree's fault switch before they touch a file, so a switched
 * failure changes nothing on disk. Without a tree in the store, a request is answered as failed
 * and a download sends nothing.
 */
#include "phonesim/modules/file_module.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/file_tree.h"
#include "phonesim/modules/reply_helpers.h"
#include "phonesim/phone_store.h"

namespace vexa::phonesim {

namespace {

constexpr std::uint8_t kList = 1;
constexpr std::uint8_t kCreateFolder = 2;
constexpr std::uint8_t kDelete = 3;
constexpr std::uint8_t kRename = 5;
constexpr std::uint8_t kCopy = 6;
constexpr std::uint8_t kPhoneStorage = 12;
constexpr std::uint8_t kSdCard = 13;
constexpr std::uint8_t kDataPartition = 53;
constexpr std::uint8_t kFileChannel = '4';
constexpr std::uint8_t kDownload = '%';
constexpr std::uint8_t kUpload = '$';

// Bits of a listed entry's attributes. The hidden bit is added to one of the other two, so a
// folder named ".cache" goes out as 0x12 and a file named ".nomedia" as 0x22.
constexpr std::uint64_t kFolderAttribute = 0x10;
constexpr std::uint64_t kFileAttribute = 0x20;
constexpr std::uint64_t kHiddenAttribute = 0x02;
// The longest path a file-channel request may carry.
constexpr std::uint64_t kMaxChannelRequest = 64 * 1024;
// The most an upload takes from the link in one read, 1048576 bytes; one buffer of this size
// serves the whole transfer.
constexpr std::size_t kTransferPiece = 1 << 20;

// One record as the PC sends it. The handlers here use only the path; the other fields are read so
// that the reader stands at the next record.
struct FileRecord {
    std::string path;
    std::int64_t size = 0;
    std::int64_t date = 0;
    std::int64_t attributes = 0;
    std::string password;
};

// Reads the fields in their wire order and stops at the first that fails, so after false the
// record may be partly filled.
bool ReadFileRecord(WireReader& in, FileRecord& record) {
    return in.Text(record.path) && in.Int64(record.size) && in.Int64(record.date) &&
           in.Int64(record.attributes) && in.Text(record.password);
}

// The records of the request: as many as it counts, or none when one does not read.
std::vector<FileRecord> RecordsOf(const Request& request, std::uint32_t wanted) {
    // The handler sets the number of records (1, or 2 for a pair), not the count in the request's
    // header. Bytes after the last wanted record are not looked at.
    std::vector<FileRecord> records(wanted);
    WireReader in(request.body);
    for (FileRecord& record : records) {
        if (!ReadFileRecord(in, record)) {
            return {};
        }
    }
    return records;
}

// The fault switch of PhoneFileTree::FailNextChange: the phone drops the connection
// instead of answering (the protocol face closes it when a handler throws), which the PC
// sees as a failed change whatever the reply would have said.
struct ChangeRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Has to run before the change itself, because the exception must leave the files untouched.
// Asking also spends the switch, so call it once per change.
void RefuseWhenSwitched(PhoneFileTree& tree, const std::string& path) {
    if (tree.TakeChangeFailure(path)) {
        throw ChangeRefused("fault switch: change of " + path + " refused");
    }
}

// The tree a handler works on; the simulator sets it before it serves.
const adb::PhoneFiles* FilesOf(PhoneStore& store) {
    // Null when the store has no tree; each handler tests this before it uses the result.
    return store.files ? &store.files->Files() : nullptr;
}

// Joins with exactly one slash: "/mnt/sdcard//" and "a" give "/mnt/sdcard/a". The loop keeps the
// last character, so the root stays "/" and is handled apart, giving "/data" and not "//data".
std::string ChildPath(std::string folder, const std::string& name) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder == "/" ? "/" + name : folder + "/" + name;
}

Reply List(const Request& request, PhoneStore& store) {
    const std::vector<FileRecord> records = RecordsOf(request, 1);
    const adb::PhoneFiles* files = FilesOf(store);
    std::vector<adb::DirectoryEntry> entries;
    // The order of the tests matters: records[0] exists only once the record has been read, and
    // the tree may be null.
    if (records.empty() || !files || files->List(records[0].path, &entries) != 0) {
        return RefusedRequest();
    }
    WireWriter body;
    for (const adb::DirectoryEntry& entry : entries) {
        const bool folder = S_ISDIR(entry.status.st_mode);
        std::uint64_t attributes = folder ? kFolderAttribute : kFileAttribute;
        if (entry.name.front() == '.') {
            attributes |= kHiddenAttribute;
        }
        // Whole milliseconds from seconds and nanoseconds: 12 s and 345678901 ns give 12345.
        const std::int64_t modified =
            static_cast<std::int64_t>(entry.status.st_mtim.tv_sec) * 1000 +
            entry.status.st_mtim.tv_nsec / 1000000;
        // The same five fields, in the same order, as ReadFileRecord reads.
        body.Text(ChildPath(records[0].path, entry.name))
            .Int64(folder ? 0 : static_cast<std::int64_t>(entry.status.st_size))
            .Int64(modified)
            .Int64(static_cast<std::int64_t>(attributes))
            .Text("");
    }
    // A readable folder without entries still gets status 1, with count 0, which sets it apart
    // from a refusal.
    return Reply{1, static_cast<std::uint32_t>(entries.size()), body.Take()};
}

Reply CreateFolder(const Request& request, PhoneStore& store) {
    const std::vector<FileRecord> records = RecordsOf(request, 1);
    const adb::PhoneFiles* files = FilesOf(store);
    if (records.empty() || !files || files->MakeFolder(records[0].path) != 0) {
        return RefusedRequest();
    }
    return Reply{1, 1, WireWriter().Text(records[0].path).Take()};
}

Reply Delete(const Request& request, PhoneStore& store) {
    const std::vector<FileRecord> records = RecordsOf(request, 1);
    const adb::PhoneFiles* files = FilesOf(store);
    // The switch is asked only when there are both a path and a tree, since the call dereferences
    // store.files.
    if (!records.empty() && files) {
        RefuseWhenSwitched(*store.files, records[0].path);
    }
    if (records.empty() || !files || files->RemoveTree(records[0].path) != 0) {
        return FailedReply();
    }
    return OkReply();
}

// A rename or copy: the new path, or an empty text when it failed.
template <typename Change>
Reply ChangePair(const Request& request, PhoneStore& store, Change change) {
    const std::vector<FileRecord> records = RecordsOf(request, 2);
    const adb::PhoneFiles* files = FilesOf(store);
    // The change runs only with both paths and a tree at hand, and 0 means success. The reply has
    // status 1 and one text either way, so the text alone tells the PC the outcome.
    const bool done =
        !records.empty() && files && change(*files, records[0].path, records[1].path) == 0;
    return Reply{1, 1, WireWriter().Text(done ? records[1].path : "").Take()};
}

Reply Rename(const Request& request, PhoneStore& store) {
    // May be null here, but ChangePair calls the lambda only when FilesOf found a tree, and then
    // this pointer is set too.
    PhoneFileTree* tree = store.files;
    return ChangePair(
        request, store,
        [tree](const adb::PhoneFiles& files, const std::string& from, const std::string& to) {
            RefuseWhenSwitched(*tree, from);
            return files.Rename(from, to);
        });
}

// A copy does not ask the fault switch, so a failure set for its source path stays in wait for a
// later change.
Reply Copy(const Request& request, PhoneStore& store) {
    return ChangePair(request, store,
                      [](const adb::PhoneFiles& files, const std::string& from,
                         const std::string& to) { return files.Copy(from, to); });
}

// With twoFigures the reply is just total and free, 2 texts; otherwise state and root come before
// all seven figures, 9 texts. The count in the reply must match the texts written.
Reply StorageReply(PhoneStore& store, StorageKind kind, bool twoFigures) {
    if (!store.files) {
        return RefusedRequest();
    }
    const StorageReport report = store.files->Report(kind);
    WireWriter body;
    if (!twoFigures) {
        body.Text(report.state).Text(report.root);
    }
    for (int i = 0; i < (twoFigures ? 2 : 7); ++i) {
        body.Text(std::to_string(report.figures[i]));
    }
    return Reply{1, twoFigures ? 2u : 9u, body.Take()};
}

// The path a file-channel request carries after its header; empty when it does not read.
std::string ChannelPath(const Request& request, StreamLink& link) {
    // The header's length includes the header itself. The lower bound is tested first because the
    // subtraction is unsigned: a length one below the header size would wrap to a huge body size.
    if (request.header.length < kFrameHeaderSize ||
        request.header.length - kFrameHeaderSize > kMaxChannelRequest) {
        return {};
    }
    std::string body(request.header.length - kFrameHeaderSize, '\0');
    std::string path;
    WireReader in(body);
    if (!link.ReadExact(body.data(), body.size()) || !in.Text(path)) {
        return {};
    }
    return path;
}

// The length must count the header as well as what follows it, so callers add kFrameHeaderSize.
std::string ChannelHeader(std::uint8_t operation, std::uint64_t length) {
    return EncodeFrameHeader(FrameHeader{kFileChannel, operation, length, 1, 1});
}

void ServeDownload(const Request& request, StreamLink& link, PhoneStore& store) {
    const std::string path = ChannelPath(request, link);
    platform::UniqueFd file;
    struct stat status;
    if (path.empty() || !store.files || store.files->Files().OpenForReading(path, &file) != 0 ||
        fstat(file.get(), &status) != 0) {
        return;
    }
    // The size comes from the open descriptor, so it belongs to the file being sent even if the
    // path is renamed meanwhile. It has to be known before the header goes out.
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (!link.Write(ChannelHeader(kDownload, kFrameHeaderSize + size))) {
        return;
    }
    link.WriteFromFile(file.get(), size);  // a break shows as a close before the end
}

// A write may take only part of the data, so the loop moves on by what was taken. An interrupted
// call is repeated; a result of 0 counts as failure, which keeps the loop from spinning.
bool WriteAllTo(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void ServeUpload(const Request& request, StreamLink& link, PhoneStore& store) {
    const std::string path = ChannelPath(request, link);
    adb::NewFile file;
    // Evaluated left to right: the fault switch is spent only for a path that was read, and no
    // file is created when it fires. In the mode, 0100000 marks a regular file and 0666 is read
    // and write for all.
    bool stored = !path.empty() && store.files && !store.files->TakeChangeFailure(path) &&
                  store.files->Files().CreateFile(path, 0100666, &file) == 0;
    std::string piece(kTransferPiece, '\0');
    // Bytes that cannot be stored are still taken, so that the PC hears the refusal.
    while (const std::size_t n = link.ReadSome(piece.data(), piece.size(), kUploadIdleGapMs)) {
        // Once false, `stored` stays false: later pieces are read and dropped without another
        // write.
        stored = stored && WriteAllTo(file.fd(), piece.data(), n);
    }
    // The loop ends both on the quiet gap and on a closed link. This test tells them apart and
    // must come before Commit, or a broken-off upload would be put into place as a complete file.
    if (link.Ended()) {
        return;  // the PC gave up: the hidden file goes with `file`
    }
    stored = stored && file.Commit(time(nullptr)) == 0;
    const std::string status = WireWriter().Text(stored ? "OK" : "FAILED").Take();
    link.Write(ChannelHeader(kUpload, kFrameHeaderSize + status.size()) + status);
}

}  // namespace

// The storage requests belong to the system module although the file tree answers them; the
// lambdas fix the area and the reply form. Stream handlers are registered apart because they write
// to the link instead of returning a Reply.
void RegisterFileModule(HandlerRegistry& handlers) {
    handlers.Register(module_file, kList, List);
    handlers.Register(module_file, kCreateFolder, CreateFolder);
    handlers.Register(module_file, kDelete, Delete);
    handlers.Register(module_file, kRename, Rename);
    handlers.Register(module_file, kCopy, Copy);
    handlers.Register(module_system, kPhoneStorage, [](const Request&, PhoneStore& store) {
        return StorageReply(store, StorageKind::kPhoneStorage, false);
    });
    handlers.Register(module_system, kSdCard, [](const Request&, PhoneStore& store) {
        return StorageReply(store, StorageKind::kSdCard, false);
    });
    handlers.Register(module_system, kDataPartition, [](const Request&, PhoneStore& store) {
        return StorageReply(store, StorageKind::kDataPartition, true);
    });
    handlers.RegisterStream(kFileChannel, kDownload, ServeDownload);
    handlers.RegisterStream(kFileChannel, kUpload, ServeUpload);
}

}  // namespace vexa::phonesim
