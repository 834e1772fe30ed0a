#include "app/ui/web_transfer.h"

namespace vexa::app {
namespace {

// Every byte as it arrives; whatever the status.
class FileBody : public ResponseBody {
  public:
    explicit FileBody(std::FILE* file) : file_(file) {}
    bool Begin(long) override { return true; }
    bool Write(const char* data, std::size_t size) override {
        return std::fwrite(data, 1, size, file_) == size;
    }

  private:
    std::FILE* file_;
};

}  // namespace

WebTransferResult FetchToFile(const std::string& address, const std::string& referer,
                              std::FILE* file) {
    WebTransferResult result;
    CurlRequest request;
    if (!request.Open(address)) {
        return result;
    }
    result.madeHandle = true;
    request.SetReferer(referer);
    FileBody body(file);
    request.SetBody(&body);
    request.Perform(&result.status);
    result.error = request.LastError();
    return result;
}

}  // namespace vexa::app
