/*
 * Turns a list of processes into one line of text, keeping the order given.
 */
#include "records/file_holders.h"

#include "base/messages.h"

namespace du {

std::string ProcessesText(const std::vector<HoldingProcess>& processes) {
  std::string text;
  for (const HoldingProcess& process : processes) {
    // The text is empty only before the first process, so no comma leads or trails.
    if (!text.empty()) text += ", ";
    text += process.program.empty() ? Substitute(Tr("process {1}"), {std::to_string(process.id)})
                                    : Substitute(Tr("{1} (process {2})"), {process.program, std::to_string(process.id)});
  }
  return text;
}

}  // namespace du
