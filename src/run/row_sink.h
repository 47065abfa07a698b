#pragma once

#include "run/result_row.h"
#include "text/text_types.h"

namespace tavrinel::run {

// Where link resolvers put the rows they make: a row begins when its result is taken (so rows
// keep page order), and is filled once its landing address is known, perhaps out of order.
class RowSink {
  public:
    virtual ~RowSink() = default;
    // Returns the handle fillRow takes.
    virtual int beginRow(const text::Text& title, const text::Text& link) = 0;
    // The row's title, landing address and domain; its Id is the sink's own.
    virtual void fillRow(int row, const ResultRow& cells) = 0;
};

}  // namespace tavrinel::run
