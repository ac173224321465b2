// vestra-ipc-probe: the other process of the shared-memory, event and process-start tests.
//
//   hold-memory NAME SIZE TEXT   create or open the block, write TEXT at its start, print
//                                "created" or "existing", then wait to be killed
//   read-memory NAME             print the live block's size and text; exit 3 when absent
//   hold-event NAME              create a manual-reset event, print "ready", wait to be killed
//   set-event NAME DELAY_MS      after the delay, open the event and set it; exit 3 when absent
//   start-detached FILE PROGRAM ARG  start PROGRAM with ARG and a closed handle, write the
//                                child's id to FILE, and end at once
//   sleep MS                     sleep, then exit 0
//   exit CODE                    exit with CODE
//   write-args FILE              write the arguments and working folder to FILE, one a line

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/named_event.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

namespace {

[[noreturn]] void WaitToBeKilled() {
  for (;;) {
    pause();
  }
}

int HoldMemory(const char* name, const char* size, const char* text) {
  platform::SharedMemory memory;
  bool existed = false;
  if (!memory.CreateOrOpen(name, platform::ObjectScope::User, std::strtoul(size, nullptr, 10),
                           &existed)) {
    return 3;
  }
  std::strncpy(static_cast<char*>(memory.data()), text, memory.size());
  std::printf("%s\n", existed ? "existing" : "created");
  std::fflush(stdout);
  WaitToBeKilled();
}

int ReadMemory(const char* name) {
  platform::SharedMemory memory;
  if (!memory.OpenExisting(name, platform::ObjectScope::User)) {
    return 3;
  }
  const char* view = static_cast<const char*>(memory.data());
  std::printf("%zu %s\n", memory.size(), std::string(view, strnlen(view, memory.size())).c_str());
  return 0;
}

int HoldEvent(const char* name) {
  platform::NamedEvent event;
  if (!event.Create(name, platform::ObjectScope::User, platform::EventReset::Manual, false)) {
    return 3;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  WaitToBeKilled();
}

int SetEvent(const char* name, const char* delay) {
  usleep(static_cast<useconds_t>(std::atoi(delay)) * 1000);
  platform::NamedEvent event;
  return event.Open(name, platform::ObjectScope::User) && event.Set() ? 0 : 3;
}

int StartDetached(const char* idFile, const char* program, const char* argument) {
  platform::ProcessHandle child;
  if (!platform::StartProcess(program, argument, "", false, child)) {
    return 3;
  }
  std::ofstream(idFile) << child.id() << "\n";
  child.Close();
  return 0;
}

int WriteArguments(const char* file) {
  std::ofstream out(file);
  for (const std::string& argument : platform::GetCommandLineArguments()) {
    out << argument << "\n";
  }
  out << platform::GetCurrentFolder() << "\n";
  return 0;
}

// A program started with one argument text gets it as one argument: split it into words here.
std::vector<char*> SplitSingleArgument(int& argc, char** argv) {
  std::vector<char*> words = {argv[0]};
  // A copy: /proc/self/cmdline shows the argument memory itself.
  static std::string single;
  if (argc == 2) {
    single = argv[1];
    for (char* word = std::strtok(single.data(), " "); word != nullptr;
         word = std::strtok(nullptr, " ")) {
      words.push_back(word);
    }
  } else {
    words.assign(argv, argv + argc);
  }
  argc = static_cast<int>(words.size());
  words.push_back(nullptr);
  return words;
}

}  // namespace

int main(int argc, char** originalArgv) {
  std::vector<char*> words = SplitSingleArgument(argc, originalArgv);
  char** argv = words.data();
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "hold-memory" && argc == 5) return HoldMemory(argv[2], argv[3], argv[4]);
  if (command == "read-memory" && argc == 3) return ReadMemory(argv[2]);
  if (command == "hold-event" && argc == 3) return HoldEvent(argv[2]);
  if (command == "set-event" && argc == 4) return SetEvent(argv[2], argv[3]);
  if (command == "start-detached" && argc == 5) return StartDetached(argv[2], argv[3], argv[4]);
  if (command == "sleep" && argc == 3) {
    usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
    return 0;
  }
  if (command == "exit" && argc == 3) return std::atoi(argv[2]);
  if (command == "write-args" && argc >= 3) return WriteArguments(argv[2]);
  std::fprintf(stderr, "vestra-ipc-probe: unknown command\n");
  return 2;
}
