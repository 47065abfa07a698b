#pragma once

#include "run/link_resolver.h"
#include "run/pacer_turns.h"
#include "run/row_sink.h"
#include "text/text_types.h"

namespace tavrinel::run {

// Resolves the entries of one page with up to `parallel` link requests in flight, each made
// exactly as LinkResolver makes it. The rows keep page order: all of a page's rows are appended
// with their Ids before the first request goes out, and each is filled (and told complete) as
// its answer arrives, on the calling thread.
class ConcurrentLinkResolver {
  public:
    // Each request is made as single makes its own.
    ConcurrentLinkResolver(RowSink& rows, const LinkResolver& single, int parallel,
                           PacerTurns& turns)
        : rows_(rows), single_(single), parallel_(parallel), turns_(turns) {}

    // Returns once every entry's row is complete.
    void resolveAll(const text::TextList& entries);

  private:
    RowSink& rows_;
    const LinkResolver& single_;
    int parallel_;
    PacerTurns& turns_;
};

}  // namespace tavrinel::run
