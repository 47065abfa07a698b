#include "collect/export_lines.h"

namespace tavrinel::collect {

bool ExportLines::add(std::string_view title, std::string_view landingUrl,
                      std::string_view domain) {
    if (mode_ == ExportMode::kDomains) {
        line_ = domain;
    } else {
        line_ = title;
        line_ += '\t';
        line_ += landingUrl;
        line_ += '\t';
        line_ += domain;
    }
    if (!reserved_ && expectedRows_ > 0) {
        // Room for every row at twice the first one's size: address space only, so the
        // buffer is not copied as it grows, and pages never written cost nothing.
        lines_.reserve(expectedRows_, 2 * (line_.size() + 2) * expectedRows_);
    }
    reserved_ = true;
    return lines_.add(line_);
}

ExportContent ExportLines::take() {
    ExportContent content;
    content.lineCount = lines_.size();
    content.bytes = lines_.takeJoined();
    return content;
}

}  // namespace tavrinel::collect
