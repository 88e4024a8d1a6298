// psl pack and psl import-fortune: UTF-8 texts into one base file.
#include "bases/header.h"
#include "bases/messages.h"
#include "bases/record.h"
#include "text/cp1251.h"
#include "tools/psl/base_source.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"

namespace pestrel {

namespace {

std::string RequiredOutput(const TParsedArgs& parsed, std::string_view command) {
  std::optional<std::string> out = parsed.Value("-o");
  if (!out || out->empty()) {
    throw TUserError(
        Format(Tr("%1$s: -o OUT.psl is required (see psl %1$s --help)"), std::string(command)));
  }
  return *out;
}

int Pack(const TCommandArgs& args) {
  const TParsedArgs parsed = ParseArgs(args, {{"-o", true}, {"--replace", false}});
  if (parsed.Positional.size() != 1) {
    throw TUserError(Tr("pack takes one SOURCE file (see psl pack --help)"));
  }
  const std::string out_path = RequiredOutput(parsed, "pack");
  // Refused before the source is read, so that nothing is left half done.
  RefuseOutputAmongInputs(out_path, parsed.Positional);
  CheckReplaceable(out_path);
  const TBaseContent content = ReadBaseSource(parsed.Positional[0], parsed.HasFlag("--replace"));
  WriteFileAtomically(out_path, BuildBaseRecord(content, out_path));
  return 0;
}

int ImportFortune(const TCommandArgs& args) {
  const TParsedArgs parsed = ParseArgs(args, {{"-o", true},
                                              {"--id", true},
                                              {"--name", true},
                                              {"--descr", true},
                                              {"--items", true},
                                              {"--options", true},
                                              {"--date", true},
                                              {"--replace", false}});
  if (parsed.Positional.empty()) {
    throw TUserError(Tr("import-fortune takes at least one FILE (see psl import-fortune --help)"));
  }
  const std::string out_path = RequiredOutput(parsed, "import-fortune");
  RefuseOutputAmongInputs(out_path, parsed.Positional);
  CheckReplaceable(out_path);
  const TCp1251Writer writer(parsed.HasFlag("--replace"));
  const auto value = [&](const char* option) {
    const std::optional<std::string> text = parsed.Value(option);
    return text ? writer.Convert(*text, option, 0) : std::string();
  };
  if (!parsed.Value("--id")) throw TUserError(Tr("import-fortune: --id ID is required"));
  if (!parsed.Value("--name")) {
    throw TUserError(Tr("import-fortune: --name NAME is required"));
  }
  CheckId(*parsed.Value("--id"), "--id");
  if (parsed.Value("--date")) CheckDate(*parsed.Value("--date"), "--date");

  TBaseContent content;
  content.Id = value("--id");
  content.Name = value("--name");
  content.Descr = value("--descr");
  if (parsed.Value("--items")) {
    content.Items = value("--items");
  } else {
    EncodeCp1251(kGenericItemForms, content.Items);
  }
  content.Options = value("--options");
  content.Date = parsed.Value("--date") ? value("--date") : TodayDate();
  const bool html = HasOption(content.Options, "html");
  for (const std::string& file : parsed.Positional) {
    CollectItems(SplitSourceLines(ReadWholeFile(file)), 0, 1, file, html, writer,
                 content.ItemTexts);
  }
  WriteFileAtomically(out_path, BuildBaseRecord(content, out_path));
  return 0;
}

}  // namespace

int RunPack(const TCommandArgs& args, std::ostream& /*out*/, std::ostream& err) {
  return GuardCommand(err, [&] { return Pack(args); });
}

int RunImportFortune(const TCommandArgs& args, std::ostream& /*out*/, std::ostream& err) {
  return GuardCommand(err, [&] { return ImportFortune(args); });
}

}  // namespace pestrel
