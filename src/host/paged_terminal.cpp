/*
 * Serves a subclass's answer pages through the terminal interface: MakeEntry keeps the first page
 * as the response lines and queues the rest, and each GetMore appends the next queued page, so
 * more() counts the pages still waiting.
 */
#include "host/paged_terminal.h"

#include <iterator>

#include "host/transcript.h"

namespace kf {

void PagedTerminal::MakeEntry(const std::string& text) {
  // Cleared before Answer runs, so an Answer that throws leaves no earlier answer behind.
  lines_.clear();
  pending_.clear();
  AnswerPages pages = Answer(UnwrapEntry(text));
  if (pages.empty()) return;
  lines_ = std::move(pages.front());
  pending_.assign(std::make_move_iterator(pages.begin() + 1), std::make_move_iterator(pages.end()));
}

void PagedTerminal::GetMore(int, int) {
  if (pending_.empty()) return;
  lines_.insert(lines_.end(), std::make_move_iterator(pending_.front().begin()),
                std::make_move_iterator(pending_.front().end()));
  pending_.pop_front();
}

std::string PagedTerminal::ResponseLine(int i) {
  // An index outside the lines gives an empty line.
  return i >= 0 && i < NumResponseLines() ? lines_[static_cast<size_t>(i)] : std::string();
}

}  // namespace kf
