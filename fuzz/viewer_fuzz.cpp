// The viewer's commands in any order over any items, through the same logic the viewer
// window drives, with in-memory services. Input: the items (cp1251 lines up to the first
// zero byte; the first line is the base's "options" value), then one byte per command.
#include <ctime>
#include <string>
#include <string_view>

#include "bases/catalogue.h"
#include "bases/random.h"
#include "bases/record.h"
#include "fuzz_util.h"
#include "platform/memory.h"
#include "text/cp1251.h"
#include "viewer/settings.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

// Page loads pause 1 ms three times for the view; there is no view to wait for here.
extern "C" int nanosleep(const struct timespec*, struct timespec*) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pestrel;
  using namespace pestrel::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string_view text = input.substr(0, zero);
  const std::string_view commands =
      zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
  std::vector<std::string> lines = SplitLines(text);
  const std::string options = lines.empty() ? std::string() : lines.front();
  if (!lines.empty()) lines.erase(lines.begin());

  TProgramState program;
  program.Catalogue.Bases.emplace_back();
  program.Catalogue.Bases[0].Header = "options=" + options + "\r\n";
  TReadingState reading;
  reading.Items = TItemList::FromTexts(lines);
  reading.Order = MakeOrder(reading.Count(), options, program.Random);
  TMemoryServices services;
  TMemorySearchPrompt& prompt = services.Prompt;
  TViewerLogic viewer(program, services.Services(), std::move(reading));
  viewer.Show();

  for (size_t i = 0; i < commands.size(); ++i) {
    const auto command = static_cast<unsigned char>(commands[i]);
    const int32_t position_before = viewer.Reading().Position;
    switch (command % 10) {
      case 0:
        viewer.NextItem();
        break;
      case 1:
        viewer.PreviousItem();
        break;
      case 2: {
        // The typed word: the next few command bytes, as cp1251.
        const size_t length = std::min<size_t>(command / 10 % 8, commands.size() - i - 1);
        if (command & 1) {
          prompt.Cancel();
        } else {
          prompt.Answer(DecodeCp1251(commands.substr(i + 1, length)));
        }
        i += length;
        viewer.FindItem();
        Check(viewer.Reading().Position == position_before, "a search moved the position");
        break;
      }
      case 3:
        if (prompt.script.empty()) prompt.Answer(u"а");
        viewer.FindNextItem();
        Check(viewer.Reading().Position == position_before, "a search moved the position");
        break;
      case 4:
        viewer.ToggleNightMode(command & 16);
        break;
      case 5:
        viewer.SelectFontSize(-1 + command / 10 % 7);
        break;
      case 6:
        viewer.SelectAntiMat(-1 + command / 10 % 5);
        break;
      case 7:
        viewer.CopyPageText();
        break;
      case 8:
        viewer.Close();
        break;
      default:
        viewer.Show();
        break;
    }
    const TReadingState& state = viewer.Reading();
    if (command % 10 <= 1 && state.Count() > 0) {
      Check(state.Position >= 0 && state.Position < state.Count(),
            "a step left the position outside the items");
    }
    Check(state.Order.size() == static_cast<size_t>(state.Count()), "the order lost entries");
    Check(program.Search.SearchStart >= 0 && program.Search.SearchStart <= state.Count(),
          "the search start left the items");
  }
  return 0;
}
