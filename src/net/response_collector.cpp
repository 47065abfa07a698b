#include "net/response_collector.h"

#include <algorithm>

namespace tavrinel::net {

namespace {

// The line without its ending: LF, or CR LF.
std::string_view WithoutLineEnd(std::string_view line) {
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

ResponseCollector::ResponseCollector(std::size_t maxBodyBytes, std::size_t maxHeaderBytes)
    : maxBodyBytes_(maxBodyBytes), maxHeaderBytes_(maxHeaderBytes) {}

void ResponseCollector::install(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &ResponseCollector::onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &ResponseCollector::onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    handle_ = handle;
    if (stallTimeout_.count() > 0 || cancel_ != nullptr) {
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &ResponseCollector::onProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }
}

void ResponseCollector::startRequest() {
    body_.clear();
    headers_.clear();
    awaitingStatusLine_ = true;
}

bool ResponseCollector::acceptBody(std::string_view bytes) {
    touch();
    if (skipBody_) {
        endedAfterHeaders_ = true;
        return false;
    }
    const std::size_t room = maxBodyBytes_ - body_.size();
    if (bytes.size() > room) {
        body_.append(bytes.substr(0, room));
        capReached_ = TransferLimit::kBodyBytes;
        return false;
    }
    body_.append(bytes);
    return true;
}

bool ResponseCollector::acceptHeaderLine(std::string_view line) {
    touch();
    headerBytesSeen_ += line.size();
    if (headerBytesSeen_ > maxHeaderBytes_) {
        capReached_ = TransferLimit::kHeaderBytes;
        return false;
    }
    const std::string_view content = WithoutLineEnd(line);
    if (awaitingStatusLine_) {
        // Lines after a finished header block that are no status line are chunked trailers,
        // which belong to no header block.
        if (content.starts_with("HTTP/")) {
            body_.clear();
            headers_.clear();
            awaitingStatusLine_ = false;
            // "HTTP/1.1 100 Continue": the status code's first digit after the version.
            const std::size_t blank = content.find(' ');
            interimResponse_ = blank != std::string_view::npos && blank + 1 < content.size() &&
                               content[blank + 1] == '1';
        }
        return true;
    }
    if (content.empty()) {
        awaitingStatusLine_ = true;
        if (skipBody_ && stopAtHeaderEnd_ && !interimResponse_) {
            endedAfterHeaders_ = true;
            return false;
        }
        return true;
    }
    const std::size_t start = headers_.size();
    headers_.append(content);
    std::replace(headers_.begin() + static_cast<std::ptrdiff_t>(start), headers_.end(), '\r', ' ');
    headers_.append("\r\n");
    return true;
}

std::size_t ResponseCollector::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    try {
        const std::size_t length = size * count;
        return static_cast<ResponseCollector*>(self)->acceptBody({data, length}) ? length : 0;
    } catch (...) {
        return 0;  // ends the transfer; nothing may unwind through libcurl
    }
}

std::size_t ResponseCollector::onHeader(char* data, std::size_t size, std::size_t count,
                                        void* self) {
    try {
        const std::size_t length = size * count;
        return static_cast<ResponseCollector*>(self)->acceptHeaderLine({data, length}) ? length : 0;
    } catch (...) {
        return 0;
    }
}

bool ResponseCollector::progressSaysStop(curl_off_t ulnow) {
    if (cancel_ != nullptr && cancel_->load()) {
        cancelled_ = true;
        return true;
    }
    if (stallTimeout_.count() <= 0) {
        return false;
    }
    curl_off_t pretransfer = 0;
    // Until the request is on its way the connect timeout is in charge; sent bytes count as
    // movement like received ones.
    if (ulnow != uploaded_ ||
        curl_easy_getinfo(handle_, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) != CURLE_OK ||
        pretransfer == 0) {
        uploaded_ = ulnow;
        touch();
        return false;
    }
    if (std::chrono::steady_clock::now() - lastByteAt_ >= stallTimeout_) {
        stalled_ = true;
        return true;
    }
    return false;
}

int ResponseCollector::onProgress(void* self, curl_off_t /*dltotal*/, curl_off_t /*dlnow*/,
                                  curl_off_t /*ultotal*/, curl_off_t ulnow) {
    return static_cast<ResponseCollector*>(self)->progressSaysStop(ulnow) ? 1 : 0;
}

}  // namespace tavrinel::net
