// The reader of "tasks.dat": a strict pull reader of the archive's elements, in the order the
// writer puts them. Any fault ends the reading with the tasks read whole so far.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_list_classes.h"
#include "app/apps/task/task_list_file.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"

namespace vexa::task {

namespace {

// The root element's signature must match this text exactly. The writer spells the same text out
// in its constructor, so the two change together.
constexpr char kSignature[] = "serialization::archive";

// A start tag read through its closing '>'. Attributes are found by name, so their order in the
// file does not matter; a repeated attribute keeps its last value.
struct StartTag {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// Reads the elements of the archive one by one; a failed step leaves the reader failed.
class ArchiveReader {
  public:
    // Only a view is held, so the caller's text must outlive the reader.
    explicit ArchiveReader(std::string_view text) : text_(text) {}

    // Checks the fixed opening of the file and leaves the position just behind the root's start
    // tag. A version from 1 up is accepted; the parser later uses it to decide whether a list
    // carries item_version.
    bool ReadHeader(int& version) {
        SkipSpace();
        if (!SkipPast("<?xml", "?>"))
            return false;
        SkipSpace();
        if (!SkipPast("<!DOCTYPE boost_serialization", ">"))
            return false;
        const std::optional<StartTag> root = Start("boost_serialization");
        if (!root || Attribute(*root, "signature") != kSignature)
            return false;
        return Number(Attribute(*root, "version"), version) && version > 0;
    }

    // The next start tag, which must have this name.
    std::optional<StartTag> Start(std::string_view name) {
        SkipSpace();
        // A closing tag, a declaration or a comment is a fault here. The '<' is already consumed
        // by then, so a caller cannot try again with another name.
        if (!Take("<") || Peek() == '/' || Peek() == '?' || Peek() == '!')
            return std::nullopt;
        StartTag tag;
        tag.name = Name();
        if (tag.name != name)
            return std::nullopt;
        // Each round ends the tag or reads one name="value" pair. A self-closing tag such as
        // <name/> fails, because Name() yields nothing at the '/'.
        for (;;) {
            SkipSpace();
            if (Take(">"))
                return tag;
            std::string attribute = Name();
            SkipSpace();
            if (attribute.empty() || !Take("="))
                return std::nullopt;
            SkipSpace();
            if (!Take("\""))
                return std::nullopt;
            // The value runs to the next double quote, so a quote inside it has to be written as
            // &quot;.
            const auto close = text_.find('"', at_);
            if (close == std::string_view::npos)
                return std::nullopt;
            std::optional<std::string> value = Unescaped(text_.substr(at_, close - at_));
            if (!value)
                return std::nullopt;
            at_ = close + 1;
            tag.attributes[attribute] = std::move(*value);
        }
    }

    // Name() takes the whole run of name characters, so "item" does not match </items>.
    bool End(std::string_view name) {
        SkipSpace();
        if (!Take("</") || Name() != name)
            return false;
        SkipSpace();
        return Take(">");
    }

    // <name>text</name>
    std::optional<std::string> Value(std::string_view name) {
        // Spaces inside the element belong to the value, as no SkipSpace follows the start tag. An
        // empty element gives an empty string, which is a valid value and differs from nothing.
        if (!Start(name))
            return std::nullopt;
        const auto close = text_.find('<', at_);
        if (close == std::string_view::npos)
            return std::nullopt;
        std::optional<std::string> value = Unescaped(text_.substr(at_, close - at_));
        // The position is left on the '<', so End() sees the closing tag whole. A child element in
        // place of text fails there, since "</" does not match.
        at_ = close;
        if (!value || !End(name))
            return std::nullopt;
        return value;
    }

    std::optional<std::wstring> Text(std::string_view name) {
        std::optional<std::string> value = Value(name);
        if (!value)
            return std::nullopt;
        return text::Utf8ToWide(*value);
    }

    template <typename Integer>
    bool NumberValue(std::string_view name, Integer& number) {
        const std::optional<std::string> value = Value(name);
        return value && Number(*value, number);
    }

    // The whole text must be the number: "12x" and " 12" fail, and so does "-1" for an unsigned
    // type or a value too large for the type. The type of the caller's variable therefore sets the
    // accepted range.
    template <typename Integer>
    static bool Number(std::string_view text, Integer& number) {
        const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
        return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
    }

    // A missing attribute reads the same as an empty one. ItemClass relies on this to tell a new
    // class from a reference.
    static std::string Attribute(const StartTag& tag, const std::string& name) {
        const auto found = tag.attributes.find(name);
        return found == tag.attributes.end() ? std::string() : found->second;
    }

  private:
    // Decodes once, from left to right: "&amp;lt;" becomes "&lt;" and not "<". Any '&' that does
    // not begin one of the five entities, such as a numeric reference, makes the whole value a
    // fault.
    static std::optional<std::string> Unescaped(std::string_view raw) {
        static const std::pair<std::string_view, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
        };
        std::string out;
        for (std::size_t i = 0; i < raw.size();) {
            if (raw[i] != '&') {
                out += raw[i++];
                continue;
            }
            bool known = false;
            for (const auto& [entity, c] : kEntities) {
                if (raw.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    known = true;
                    break;
                }
            }
            if (!known)
                return std::nullopt;
        }
        return out;
    }

    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    bool SkipPast(std::string_view opening, std::string_view closing) {
        if (!Take(opening))
            return false;
        const auto end = text_.find(closing, at_);
        if (end == std::string_view::npos)
            return false;
        at_ = end + closing.size();
        return true;
    }

    // Consumes the expected text or leaves the position alone. The position never passes the end
    // of the text, so substr cannot throw, and a remainder that is too short simply compares
    // unequal.
    bool Take(std::string_view expected) {
        if (text_.substr(at_, expected.size()) != expected)
            return false;
        at_ += expected.size();
        return true;
    }

    // The null character stands for the end of the text, so callers need no bounds check of their
    // own.
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    // Returns an empty string when no name character is next; callers treat that as a fault or a
    // mismatch.
    std::string Name() {
        const std::size_t begin = at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            const bool nameChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' ||
                                  c == ':';
            if (!nameChar)
                break;
            ++at_;
        }
        return std::string(text_.substr(begin, at_ - begin));
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Turns the element stream into tasks. The position, the version and the classes seen carry over
// from the first list to the second, so one parser serves one Parse call.
class TaskListParser {
  public:
    explicit TaskListParser(std::string_view text) : reader_(text) {}

    bool Parse(TaskList& doing, TaskList& complete) {
        doing.clear();
        complete.clear();
        // The order is that of the file, and the first failure skips the rest: a fault in
        // doingList leaves completeList empty. Text behind the root's closing tag is not looked
        // at.
        return reader_.ReadHeader(version_) && ReadList("doingList", doing) &&
               ReadList("completeList", complete) && reader_.End("boost_serialization");
    }

  private:
    bool ReadList(const char* name, TaskList& tasks) {
        std::size_t count = 0;
        unsigned itemVersion = 0;
        if (!reader_.Start(name) || !reader_.NumberValue("count", count))
            return false;
        // A version 3 file goes from count straight to its items. From version 4 on item_version
        // stands between them and must be stepped over, or the first Start("item") would fail.
        if (version_ >= 4 && !reader_.NumberValue("item_version", itemVersion))
            return false;
        // The count decides how many items are read. With a count of 3 over two items the third
        // Start("item") fails and two tasks stay; with a count of 1 over two items End(name) fails
        // and one stays.
        for (std::size_t i = 0; i < count; ++i) {
            std::unique_ptr<TaskBase> task = ReadItem();
            if (!task)
                return false;
            tasks.push_back(std::move(task));
        }
        return reader_.End(name);
    }

    // Builds one task or returns null. The task is owned here until its closing tag has been read,
    // so a half-read one is freed and never reaches a list.
    std::unique_ptr<TaskBase> ReadItem() {
        const std::optional<StartTag> item = reader_.Start("item");
        if (!item)
            return nullptr;
        const std::optional<int> classId = ItemClass(*item);
        if (!classId)
            return nullptr;
        std::unique_ptr<TaskBase> task = NewTaskOfClass(*classId);
        if (!task || !ReadBase(*task))
            return nullptr;
        // A package has one more element than the other classes, behind the closing TaskBase tag,
        // where WriteItem puts it.
        if (auto* package = dynamic_cast<TaskPackage*>(task.get())) {
            std::optional<std::wstring> version = reader_.Text("appVersion");
            if (!version)
                return nullptr;
            package->appVersion = std::move(*version);
        }
        if (!reader_.End("item"))
            return nullptr;
        return task;
    }

    // A registered task class, named anew or by reference to one seen before.
    std::optional<int> ItemClass(const StartTag& item) {
        int classId = -1;
        const std::string fresh = ArchiveReader::Attribute(item, "class_id");
        if (!fresh.empty()) {
            // The upper bound refuses the list and base class numbers, and also keeps the index
            // into seen_ in range.
            if (!ArchiveReader::Number(fresh, classId) || classId < 0 ||
                classId >= kRegisteredTaskClasses)
                return std::nullopt;
            seen_[classId] = true;
            return classId;
        }
        const std::string reference = ArchiveReader::Attribute(item, "class_id_reference");
        // For example, the first theme carries class_id="0" and later ones class_id_reference="0",
        // in either list. A reference to a class not yet introduced is a fault, and so is an item
        // with neither attribute, because Number() refuses empty text.
        if (!ArchiveReader::Number(reference, classId) || classId < 0 ||
            classId >= kRegisteredTaskClasses || !seen_[classId])
            return std::nullopt;
        return classId;
    }

    // Reads the fields in the exact order in which WriteBase puts them; a field added to one must
    // go to the same place in the other.
    bool ReadBase(TaskBase& task) {
        if (!reader_.Start("TaskBase"))
            return false;
        std::optional<std::wstring> name = reader_.Text("name");
        // Each text is read only if the one before it succeeded, so the single test of localFile
        // covers all three.
        std::optional<std::wstring> uri = name ? reader_.Text("internetUri") : std::nullopt;
        std::optional<std::wstring> localFile = uri ? reader_.Text("localFile") : std::nullopt;
        if (!localFile)
            return false;
        int state = 0;
        unsigned percent = 0;
        // Some fields go straight into the task; if a later one fails, ReadItem discards the task
        // with them. Percent is tested before it is narrowed to eight bits, where 300 would turn
        // into 44.
        if (!reader_.NumberValue("localFileSize", task.localFileSize) ||
            !reader_.NumberValue("taskState", state) ||
            !reader_.NumberValue("taskError", task.taskError) ||
            !reader_.NumberValue("errorCode", task.errorCode) ||
            !reader_.NumberValue("percent", percent) || percent > 100)
            return false;
        std::optional<std::wstring> completeTime = reader_.Text("completeTime");
        if (!completeTime || !reader_.End("TaskBase"))
            return false;
        task.name = std::move(*name);
        task.internetUri = std::move(*uri);
        task.localFile = std::move(*localFile);
        task.percent = static_cast<std::uint8_t>(percent);
        // The state number is passed on as read, without a range check here. After loading,
        // PauseUnfinishedTransfer settles a state the program does not know.
        TaskRecordAccess::Restore(task, state, *completeTime);
        return true;
    }

    ArchiveReader reader_;
    int version_ = 0;
    // Indexed by class number and shared by both lists, like taskClassWritten_ in the writer.
    bool seen_[kRegisteredTaskClasses] = {};
};

}  // namespace

bool ParseTaskListText(std::string_view text, TaskList& doing, TaskList& complete) {
    return TaskListParser(text).Parse(doing, complete);
}

namespace {

// An empty file gives an empty string, not nothing; LoadTaskListFile depends on the difference.
std::optional<std::string> FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    return text;
}

// A new file beside the list holding the damaged bytes; its name, or nothing.
std::optional<std::string> KeepDamagedCopy(const std::string& path, std::string_view bytes) {
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    // The plain name is tried first, then the endings "-1" to "-99", so several copies made within
    // one second each get a name of their own.
    for (int n = 0; n < 100; ++n) {
        const std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        // O_EXCL refuses a name that already exists, even as a symbolic link, so an earlier copy
        // is never overwritten. Only the owner can read or write the new file.
        platform::UniqueFd copy(
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (copy.get() < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        std::size_t done = 0;
        // A write may take only part of the bytes, so the loop goes on from what is done. An
        // interrupted call is repeated; another error ends the attempt without a name.
        while (done < bytes.size()) {
            const ssize_t written = ::write(copy.get(), bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return std::nullopt;
            done += static_cast<std::size_t>(written);
        }
        return name;
    }
    return std::nullopt;
}

}  // namespace

bool ReadTaskListFile(const std::string& path, TaskList& doing, TaskList& complete) {
    // The parser clears the lists too, but it is not reached when the file cannot be read.
    doing.clear();
    complete.clear();
    const std::optional<std::string> text = FileText(path);
    return text && ParseTaskListText(*text, doing, complete);
}

bool LoadTaskListFile(const std::string& path, TaskList& doing, TaskList& complete) {
    doing.clear();
    complete.clear();
    const std::optional<std::string> text = FileText(path);
    // Nothing is logged in this case, which includes a file that does not exist yet.
    if (!text)
        return false;
    const bool whole = ParseTaskListText(*text, doing, complete);
    if (whole) {
        LOG_Info("[TaskManager] %zu running and %zu finished tasks read from %s.", doing.size(),
                 complete.size(), path.c_str());
        return true;
    }
    // The copy is made from the bytes that were parsed, without reading the file again. An empty
    // file has nothing to keep.
    const std::optional<std::string> copy =
        text->empty() ? std::nullopt : KeepDamagedCopy(path, *text);
    LOG_Error(
        "[TaskManager] %s is damaged: %zu running and %zu finished tasks read before the "
        "damage; the file is kept as %s.%s:%d",
        path.c_str(), doing.size(), complete.size(),
        copy            ? copy->c_str()
        : text->empty() ? "(empty)"
                        : "(no copy could be made)",
        __FILE__, __LINE__);
    // The lists may still hold tasks at this point, so false does not mean that nothing was
    // loaded.
    return false;
}

}  // namespace vexa::task
