/*
 * Compares the installer's fonts with those on the device and queues the steps that bring the
 * device into line. AddFontTask steps fill the shared FontState first; CheckFontsTask then plans
 * copies and deletions from it and inserts the follow-up steps right behind itself. If a font
 * already on the device has to be replaced or removed, these steps move the fonts folder to
 * another name, wait through a restart, change the files there and move the folder back.
 * RegisterFontsTask comes last and has the agent add the fonts found in the folder.
 */
#include "FontUpdate.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <thread>

#include "AgentTasks.h"
#include "DeviceAgent.h"
#include "FileTransfer.h"
#include "LinkTasks.h"
#include "TaskRunner.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/rapi.h"
#include "win/user.h"

namespace {

constexpr DWORD kCrcBlock = 4096;
constexpr DWORD kPlanPauseMs = 1000;
constexpr char kCopyFailed[] = "Error copying file to device.";

// Ignores case, so "Arial.ttf" and "ARIAL.TTF" count as the same font.
bool SameName(const std::u16string& a, const std::u16string& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// Hands on only the first three controls. Texts, value and control4 keep their defaults, so the
// caller fills in whatever the routine reads.
std::unique_ptr<InstallTask> Step(TaskRoutine run, const InstallTask& from)
{
  auto task = std::make_unique<InstallTask>();
  task->run = std::move(run);
  task->control1 = from.control1;
  task->control2 = from.control2;
  task->control3 = from.control3;
  return task;
}

std::unique_ptr<InstallTask> LabelStep(const InstallTask& from, const std::string& text)
{
  auto task = Step(ControlTextTask, from);
  task->text3 = text;
  return task;
}

void SetBar(HWND bar, int percent) { SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0); }

}  // namespace

CResource::CResource(std::u16string path) : path_(std::move(path)), name_(FileNameOf(path_)) {}

// The byte enters at the top of the register, then each of 8 rounds shifts left and folds in the
// polynomial when a set bit drops out: 0x8000 becomes 0x1021, while 0x4000 just becomes 0x8000.
// The text "123456789" from the default start gives 0x29B1. Passing a former result as crc
// continues it, so a file can be summed in blocks.
uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc)
{
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint16_t>(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

// Feeds the file through Crc16 block by block, so its size does not matter. An empty file keeps
// the start value 0xFFFF. The result is only useful if the agent computes the same kind of CRC,
// since PlanFonts compares the two directly.
uint16_t CLocalResource::Checksum()
{
  HANDLE file = CreateFileW(Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw TransferError("Could not open local file '" + win::WideToMultiByte(CP_ACP, Path()) + "'");
  uint16_t crc = 0xFFFF;
  uint8_t block[kCrcBlock];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, block, kCrcBlock, &read, nullptr)) {
      CloseHandle(file);
      throw TransferError("Could not read local file");
    }
    if (read == 0)
      break;
    crc = Crc16(block, read, crc);
  }
  CloseHandle(file);
  return crc;
}

uint16_t CRemoteResource::Checksum()
{
  // No reply is no checksum: the fonts could not be compared.
  const std::optional<uint64_t> result = agent_.RunTask(kTaskChecksum, Path(), "Could not check a device font");
  if (!result)
    throw TransferError("Could not check a device font");
  // Only the low 16 bits are the checksum; a reply of 0x129B1 would count as 0x29B1.
  return static_cast<uint16_t>(*result & 0xFFFF);
}

size_t ListDeviceFolder(const std::u16string& folder, CResourceList& list, DeviceAgent& agent)
{
  CE_FIND_DATA found{};
  HANDLE search = CeFindFirstFile((folder + u"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty folder is reported as a failed search, so these two codes mean that nothing was
    // added. Any other code is a real failure and throws.
    const DWORD error = CeGetLastError();
    if (error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND)
      return list.Size();
    throw TransferError("Could not list remote directory '" + win::WideToMultiByte(CP_ACP, folder) + "'");
  }
  do {
    // A name that fills its field has no NUL.
    const char16_t* name = found.cFileName;
    const std::u16string text(name, std::find(name, name + MAX_PATH, u'\0'));
    if (text != u"." && text != u"..")
      list.Add(std::make_unique<CRemoteResource>(folder + u"\\" + text, agent));
  } while (CeFindNextFile(search, &found));
  CeFindClose(search);
  return list.Size();
}

TaskRoutine AddFontTask(FontState& fonts, std::u16string path)
{
  return [&fonts, path](TaskQueue&, size_t, InstallTask&) {
    fonts.installerFonts.Add(std::make_unique<CLocalResource>(path));
    return 1;
  };
}

namespace {

// The comparison: plans the copies into the copy list and the deletions
// into the delete list; true when fonts already on the device change.
bool PlanFonts(HWND bar, DeviceAgent& agent, FontState& fonts, CopyList& copies, const std::u16string& folder)
{
  // With a.ttf and old.ttf on the device and a.ttf and b.ttf in the installer, old.ttf goes to the
  // delete list and sets changed. An a.ttf with an equal checksum is dropped from the installer's
  // list, and b.ttf is planned as a copy, which is then redirected to the restart folder because
  // of the change.
  CResourceList device;
  ListDeviceFolder(folder, device, agent);
  SetBar(bar, 0);
  bool changed = false;
  for (size_t i = 0; i < device.Size();) {
    bool named = false;
    for (size_t j = 0; j < fonts.installerFonts.Size() && !named; ++j)
      named = SameName(fonts.installerFonts.At(j).Name(), device.At(i).Name());
    if (named) {
      ++i;
      continue;
    }
    changed = true;
    // The path uses the restart name, since the deletion runs while the folder is moved away.
    fonts.deleteList.push_back(std::u16string(kRestartFontsFolder) + u"\\" + device.At(i).Name());
    // The index stays, because the next font has moved into this place. What remains in the list
    // are the fonts that the installer also has.
    device.Remove(i);
  }
  // The copy list is shared and may already hold other entries; this mark keeps the redirection
  // below to the fonts planned here.
  const size_t firstPlanned = copies.entries.size();
  for (size_t i = 0; i < fonts.installerFonts.Size();) {
    CResource& font = fonts.installerFonts.At(i);
    const uint16_t wanted = font.Checksum();
    bool upToDate = false;
    for (size_t j = 0; j < device.Size() && !upToDate; ++j)
      upToDate = SameName(device.At(j).Name(), font.Name()) && device.At(j).Checksum() == wanted;
    if (upToDate) {
      fonts.installerFonts.Remove(i);
      continue;
    }
    // The name is there but its contents differ, or it would have been dropped above: replacing it
    // needs the restart.
    const bool present = FileExists(folder + u"\\" + font.Name());
    changed = changed || present;
    copies.entries.push_back(CopyEntry{font.Path(), present ? kRestartFontsFolder : folder, 0, false});
    ++i;
  }
  // During a restart the fonts folder is away under the restart name: a new
  // font copied to its own name would make a second folder that keeps the
  // folder from getting its name back.
  if (changed) {
    auto it = copies.entries.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(firstPlanned));
    for (; it != copies.entries.end(); ++it)
      it->destination = kRestartFontsFolder;
  }
  return changed;
}

}  // namespace

// Reads the device's fonts folder from text4 and, from extraTexts in order, the agent's file and
// the labels for restarting, copying and reconnecting; a missing text is taken as empty. Without a
// connection nothing is planned and the run goes on.
TaskRoutine CheckFontsTask(TaskRunner& runner, DeviceAgent& agent, FontState& fonts, CopyList& copies)
{
  return [&runner, &agent, &fonts, &copies](TaskQueue& queue, size_t position, InstallTask& task) {
    if (runner.connected) {
      try {
        const std::u16string folder = win::MultiByteToWide(CP_ACP, task.text4);
        const bool changed = PlanFonts(runner.progressBar, agent, fonts, copies, folder);
        SetBar(runner.progressBar, 100);
        Sleep(kPlanPauseMs);
        // When every font matches and none is surplus, no steps are added, so the fonts are not
        // registered again either.
        if (fonts.installerFonts.Size() > 0 || changed) {
          const std::string agentFile = [&] {
            auto it = task.extraTexts.begin();
            return it == task.extraTexts.end() ? std::string() : *it;
          }();
          auto extra = [&task](size_t index) {
            size_t i = 0;
            for (const std::string& text : task.extraTexts)
              if (i++ == index)
                return text;
            return std::string();
          };
          const std::string restartLabel = extra(1), copyLabel = extra(2), reconnectLabel = extra(3);
          TaskQueue steps;
          auto copyStep = [&](int noProgress) {
            auto step = Step(CopyFilesTask(runner, copies), task);
            step->text1 = copyLabel;
            step->text2 = kCopyFailed;
            step->value = noProgress;
            return step;
          };
          // The order carries the restart: the folder is renamed while the connection still
          // stands, then come the shutdown screen, the wait for power-off and the reconnect.
          // Everything after ConnectTask needs the new connection.
          if (changed) {
            auto away = Step(RenameDeviceTask(runner), task);
            away->text3 = task.text4;
            away->text4 = win::WideToMultiByte(CP_ACP, kRestartFontsFolder);
            steps.push_back(std::move(away));
            steps.push_back(Step(ScreenTask(runner, agent, u"HideInstallationScreen", false), task));
            steps.push_back(Step(ShutDownBarTask, task));
            steps.push_back(LabelStep(task, restartLabel));
            steps.push_back(Step(ScreenTask(runner, agent, u"ShowShutdownScreen", false), task));
            auto wait = std::make_unique<InstallTask>();
            wait->run = PowerOffWaitTask(runner, agent);
            steps.push_back(std::move(wait));
            steps.push_back(LabelStep(task, reconnectLabel));
            auto connect = Step(ConnectTask(runner), task);
            connect->text1 = copyLabel;
            steps.push_back(std::move(connect));
            steps.push_back(
                Step(AddToCopyListTask(copies, CopyEntry{win::MultiByteToWide(CP_ACP, agentFile), u"\\Temp", 0, false}),
                     task));
            // Copies the whole shared list, so the fonts planned above go along with the agent's
            // file. The value 1 leaves out the progress reports, as the bar is still hidden.
            steps.push_back(copyStep(1));
            steps.push_back(Step(ShowBarTask, task));
          }
          steps.push_back(LabelStep(task, copyLabel));
          steps.push_back(Step(ScreenTask(runner, agent, u"ShowInstallationScreen", true), task));
          steps.push_back(copyStep(0));
          // Deleting stands before the rename back, because the listed paths are valid only under
          // the restart name.
          if (changed)
            steps.push_back(Step(DeleteListTask(runner, fonts), task));
          steps.push_back(Step(SmoothTask, task));
          if (changed) {
            auto back = Step(RenameDeviceTask(runner), task);
            back->text3 = win::WideToMultiByte(CP_ACP, kRestartFontsFolder);
            back->text4 = task.text4;
            steps.push_back(std::move(back));
          }
          // Last, because it lists the fonts under the folder's normal name, which a restart run
          // has only just given back.
          auto registerStep = Step(RegisterFontsTask(runner, agent), task);
          registerStep->text3 = task.text4;
          steps.push_back(std::move(registerStep));
          // The insertion may move the queue's storage, but the tasks live behind their own
          // pointers, so the reference to the running task stays valid.
          queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(position + 1),
                       std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
        }
      } catch (const TransferError& error) {
        // Fonts that cannot be compared would leave the device's fonts
        // silently behind: the run stops with the reason.
        RecordDeviceFailure(task, agent, std::string("Could not check the device fonts: ") + error.what());
        fonts.installerFonts.Clear();
        fonts.deleteList.clear();
        return 0;
      }
    }
    // The planned copies hold their own paths, so the list can go; a later check starts with an
    // empty one.
    fonts.installerFonts.Clear();
    return 1;
  };
}

// Goes through the whole folder in text3, not just the new files. A TransferError ends the loop
// but not the run.
TaskRoutine RegisterFontsTask(TaskRunner& runner, DeviceAgent& agent)
{
  return [&runner, &agent](TaskQueue&, size_t, InstallTask& task) {
    if (!runner.connected)
      return 1;
    try {
      CResourceList fonts;
      ListDeviceFolder(win::MultiByteToWide(CP_ACP, task.text3), fonts, agent);
      for (size_t i = 0; i < fonts.Size(); ++i)
        agent.RunTaskOrFail(kTaskAddFont, fonts.At(i).Path(), "Error adding new fonts to device OS");
    } catch (const TransferError&) {}
    return 1;
  };
}

// Renames text3 to text4 and serves both ways, before and after the restart. A failed rename is
// passed over and the run goes on.
TaskRoutine RenameDeviceTask(TaskRunner& runner)
{
  return [&runner](TaskQueue&, size_t, InstallTask& task) {
    if (!runner.connected)
      return 1;
    try {
      RenameDeviceFolder(win::MultiByteToWide(CP_ACP, task.text3), win::MultiByteToWide(CP_ACP, task.text4));
    } catch (const TransferError&) {}
    return 1;
  };
}

// The first failed deletion leaves the rest undone, yet the step still returns 1: stopping here
// would keep the later rename from giving the fonts folder its name back. The list is emptied in
// any case.
TaskRoutine DeleteListTask(TaskRunner& runner, FontState& fonts)
{
  return [&runner, &fonts](TaskQueue&, size_t, InstallTask&) {
    if (runner.connected) {
      try {
        for (const std::u16string& path : fonts.deleteList)
          DeleteDeviceFile(path);
      } catch (const TransferError&) {}
    }
    fonts.deleteList.clear();
    return 1;
  };
}
