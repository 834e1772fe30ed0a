// The writer of "tasks.dat": the XML archive layout, element by element, as the
// serialization library's XML writer lays it out (tabs by depth, values on one line).
#include <string>

#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_list_classes.h"
#include "app/apps/task/task_list_file.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/text_convert.h"
#include "platform/base/xml_escape.h"

namespace vexa::task {

namespace {

std::string Escaped(const std::wstring& value) {
    return text::XmlEscape(text::WideToUtf8(value));
}

// Builds the text in one pass. Start() leaves its tag open so that Attribute() can add to it; the
// next Start(), Value() or End() closes it, so attributes must come directly after Start().
class ArchiveWriter {
  public:
    ArchiveWriter() {
        out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";
        out_ += "<!DOCTYPE boost_serialization>\n";
        out_ += "<boost_serialization signature=\"serialization::archive\" version=\"";
        // The root tag is written by hand and does not count towards the depth, so both lists
        // begin without a tab.
        out_ += std::to_string(kArchiveVersion) + "\">\n";
    }

    // The text is moved out, so this is the last call on a writer.
    std::string Finish() {
        out_ += "</boost_serialization>\n";
        return std::move(out_);
    }

    void WriteList(const char* name, const TaskList& tasks) {
        Start(name);
        // Class details appear only where a class is first used. The list class is thus described
        // on the first list written, and the second has a bare tag.
        if (!listClassWritten_) {
            ClassInfo("class_id", kListClass, 0);
            listClassWritten_ = true;
        }
        // The count stands before the items, so it is worked out first. It must apply the same
        // test as the loop below: a task without an archive class is in neither, and the reader
        // depends on the two agreeing.
        std::size_t count = 0;
        for (const auto& task : tasks)
            count += ArchiveClassOf(*task).has_value();
        Value("count", std::to_string(count));
        Value("item_version", "0");
        for (const auto& task : tasks) {
            if (const std::optional<int> classId = ArchiveClassOf(*task))
                WriteItem(*task, *classId);
        }
        End(name);
    }

  private:
    void WriteItem(const TaskBase& task, int classId) {
        Start("item");
        // Kept across both lists, so a class introduced in the first is only referred to in the
        // second. The reader refuses a reference that comes before its class.
        if (taskClassWritten_[classId]) {
            Attribute("class_id_reference", std::to_string(classId));
        } else {
            ClassInfo("class_id", classId, 1);
            taskClassWritten_[classId] = true;
        }
        // Numbers run on through both lists: "_0", "_1" and so on.
        Attribute("object_id", "_" + std::to_string(nextObjectId_++));
        WriteBase(task);
        if (const auto* package = dynamic_cast<const TaskPackage*>(&task))
            Value("appVersion", Escaped(package->appVersion));
        End("item");
    }

    void WriteBase(const TaskBase& task) {
        Start("TaskBase");
        if (!baseClassWritten_) {
            ClassInfo("class_id", kTaskBaseClass, 0);
            baseClassWritten_ = true;
        }
        Value("name", Escaped(task.name));
        Value("internetUri", Escaped(task.internetUri));
        Value("localFile", Escaped(task.localFile));
        Value("localFileSize", std::to_string(task.localFileSize));
        Value("taskState", std::to_string(task.GetState()));
        Value("taskError", std::to_string(task.taskError));
        Value("errorCode", std::to_string(task.errorCode));
        Value("percent", std::to_string(static_cast<unsigned>(task.percent.load())));
        Value("completeTime", Escaped(task.GetCompleteTime()));
        End("TaskBase");
    }

    void ClassInfo(const char* idName, int classId, int tracking) {
        Attribute(idName, std::to_string(classId));
        Attribute("tracking_level", std::to_string(tracking));
        Attribute("version", "0");
    }

    // The tag is indented by the depth before it is raised, so a child sits one tab deeper than
    // its parent.
    void Start(const char* name) {
        EndPreamble();
        if (depth_ > 0) {
            out_ += '\n';
            Indent();
        }
        ++depth_;
        out_ += '<';
        out_ += name;
        pendingPreamble_ = true;
        indentNext_ = false;
    }

    // An element holding only text closes on its own line, as in <count>2</count>, because Start()
    // cleared indentNext_. That End() sets it again, so the parent's closing tag moves to a new
    // line.
    void End(const char* name) {
        EndPreamble();
        --depth_;
        if (indentNext_) {
            out_ += '\n';
            Indent();
        }
        indentNext_ = true;
        out_ += "</";
        out_ += name;
        out_ += '>';
        if (depth_ == 0)
            out_ += '\n';
    }

    // The value is written as it is; free text must go through Escaped() first, or a '<' in a name
    // would break the file.
    void Value(const char* name, const std::string& value) {
        Start(name);
        EndPreamble();
        out_ += value;
        End(name);
    }

    void Attribute(const char* name, const std::string& value) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        out_ += value;
        out_ += '"';
    }

    void EndPreamble() {
        if (pendingPreamble_) {
            out_ += '>';
            pendingPreamble_ = false;
        }
    }

    void Indent() { out_.append(static_cast<std::size_t>(depth_), '\t'); }

    std::string out_;
    int depth_ = 0;
    bool pendingPreamble_ = false;
    bool indentNext_ = false;
    bool listClassWritten_ = false;
    bool baseClassWritten_ = false;
    bool taskClassWritten_[kRegisteredTaskClasses] = {};
    int nextObjectId_ = 0;
};

}  // namespace

// The reader expects the lists in this order.
std::string TaskListText(const TaskList& doing, const TaskList& complete) {
    ArchiveWriter writer;
    writer.WriteList("doingList", doing);
    writer.WriteList("completeList", complete);
    return writer.Finish();
}

bool WriteTaskListFile(const std::string& path, const TaskList& doing, const TaskList& complete) {
    return platform::AtomicReplaceFileBytes(path, TaskListText(doing, complete));
}

}  // namespace vexa::task
