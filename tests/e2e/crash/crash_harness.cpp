// vestra-crash-harness: kills vestra-cli apply and restore with SIGKILL at random instants on a
// generated world, then runs restore (itself killed once more in some trials) and compares every
// game file with the snapshot taken before anything was swapped.
//
//   vestra-crash-harness --cli PATH --folder DIR [--trials N] [--seed N]
//
// A kill comes either from the engine's own kill point after a random number of file steps, or
// from this program after a random delay, so that it can also land inside a write. Prints
// "trials N, originals intact N, lost files 0" and exits 0 only when every trial ended with the
// game's own files, nothing lost and nothing left over.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "crash_world.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using crash_harness::CrashWorld;
using crash_harness::FolderSnapshot;

constexpr const char* kKillVariable = "VESTRA_KILL_AFTER_FILE_STEPS";

struct Options {
  std::string cli;
  fs::path folder;
  int trials = 200;
  uint64_t seed = 20141210;
};

// How a run is to be stopped: not at all, after N file steps, or after a delay.
struct Kill {
  enum class Way { kNone, kAfterSteps, kAfterDelay } way = Way::kNone;
  uint64_t steps = 0;
  std::chrono::microseconds delay{0};
};

struct RunResult {
  bool killed = false;
  int exitCode = -1;
};

struct TrialResult {
  bool intact = false;
  int lost = 0;
  int leftOver = 0;
  int kills = 0;
  bool restoreFailed = false;
};

// Trials run side by side: most of a run's time is spent waiting, not computing.
constexpr int kParallelTrials = 4;

class Harness {
 public:
  explicit Harness(Options options) : options_(std::move(options)) {}

  int Run();

 private:
  RunResult RunCli(const fs::path& world, const std::vector<std::string>& command, const Kill& kill,
                   const fs::path& log);
  TrialResult RunTrial(int number, const fs::path& trial, const fs::path& log);
  bool CopyWorld(const fs::path& from, const fs::path& to);
  Kill RandomKill(std::mt19937_64& random, uint64_t stepBound, std::chrono::microseconds duration);
  // Compares the game folder with the original snapshot; counts lost and left-over files.
  bool CheckGame(const fs::path& world, int& lost, int& leftOver);

  Options options_;
  CrashWorld world_;
  FolderSnapshot original_;
  fs::path clean_;
  fs::path applied_;
  std::chrono::microseconds applyTime_{0};
  std::chrono::microseconds restoreTime_{0};
  uint64_t applyBound_ = 0;
  uint64_t restoreBound_ = 0;
  std::mutex outputMutex_;
};

RunResult Harness::RunCli(const fs::path& world, const std::vector<std::string>& command,
                          const Kill& kill, const fs::path& log) {
  std::vector<std::string> arguments = {
      options_.cli,      "--quiet",
      "--home",          (world / "home").string(),
      "--game",          (world / "game/tcls/launcher.exe").string(),
      "--download-base", "http://127.0.0.1:1/"};
  arguments.insert(arguments.end(), command.begin(), command.end());
  if (command.front() == "apply") {
    arguments.push_back((world / "request.json").string());
  }
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, kKillVariable, std::strlen(kKillVariable)) != 0) {
      environment.emplace_back(*entry);
    }
  }
  if (kill.way == Kill::Way::kAfterSteps) {
    environment.push_back(std::string(kKillVariable) + "=" + std::to_string(kill.steps));
  }
  std::vector<char*> argv;
  for (std::string& text : arguments) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  RunResult result;
  if (spawned != 0) {
    std::fprintf(stderr, "crash harness: cannot start %s: %s\n", argv[0], std::strerror(spawned));
    return result;
  }
  if (kill.way == Kill::Way::kAfterDelay) {
    std::this_thread::sleep_for(kill.delay);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool Harness::CopyWorld(const fs::path& from, const fs::path& to) {
  std::error_code status;
  fs::remove_all(to, status);
  fs::copy(from, to, fs::copy_options::recursive, status);
  if (status) {
    std::fprintf(stderr, "crash harness: cannot copy %s: %s\n", from.c_str(),
                 status.message().c_str());
    return false;
  }
  return true;
}

Kill Harness::RandomKill(std::mt19937_64& random, uint64_t stepBound,
                         std::chrono::microseconds duration) {
  Kill kill;
  if (random() % 2 == 0) {
    kill.way = Kill::Way::kAfterSteps;
    kill.steps = 1 + random() % stepBound;
  } else {
    kill.way = Kill::Way::kAfterDelay;
    kill.delay = std::chrono::microseconds(random() % (duration.count() + 1));
  }
  return kill;
}

bool Harness::CheckGame(const fs::path& world, int& lost, int& leftOver) {
  const FolderSnapshot now = crash_harness::SnapshotOf(world / "game");
  int lostHere = 0;
  int leftHere = 0;
  std::lock_guard<std::mutex> lock(outputMutex_);
  for (const auto& [name, bytes] : original_) {
    const auto found = now.find(name);
    if (found == now.end() || found->second != bytes) {
      if (lostHere++ < 3) {
        std::fprintf(stderr, "  %s: %s\n", found == now.end() ? "missing" : "changed",
                     name.c_str());
      }
    }
  }
  for (const auto& [name, bytes] : now) {
    if (original_.count(name) == 0 && leftHere++ < 3) {
      std::fprintf(stderr, "  left over: %s\n", name.c_str());
    }
  }
  lost += lostHere;
  leftOver += leftHere;
  return lostHere == 0 && leftHere == 0;
}

TrialResult Harness::RunTrial(int number, const fs::path& trial, const fs::path& log) {
  std::mt19937_64 random(options_.seed * 1000003u + static_cast<uint64_t>(number));
  // 0: apply on a clean game; 1: apply over a batch in force; 2: restore of a batch;
  // 3: either, and the recovering restore is killed as well. 1 and 2 kill the recovery too.
  const int scenario = number % 4;
  const bool fromApplied = scenario == 1 || scenario == 2 || (scenario == 3 && random() % 2);
  const bool killApply = scenario != 2;
  const bool killRecovery = scenario >= 1;
  TrialResult result;
  if (!CopyWorld(fromApplied ? applied_ : clean_, trial)) {
    return result;
  }
  result.kills += RunCli(trial, {killApply ? "apply" : "restore"},
                         killApply ? RandomKill(random, applyBound_, applyTime_)
                                   : RandomKill(random, restoreBound_, restoreTime_),
                         log)
                      .killed;
  if (killRecovery) {
    result.kills +=
        RunCli(trial, {"restore"}, RandomKill(random, restoreBound_, restoreTime_), log).killed;
  }
  const RunResult last = RunCli(trial, {"restore"}, {}, log);
  result.restoreFailed = last.exitCode != 0;
  result.intact = CheckGame(trial, result.lost, result.leftOver) && !result.restoreFailed;
  if (!result.intact) {
    std::lock_guard<std::mutex> lock(outputMutex_);
    std::fprintf(stderr, "trial %d (scenario %d) did not end with the game's own files%s\n", number,
                 scenario, result.restoreFailed ? "; its last restore failed" : "");
  }
  return result;
}

int Harness::Run() {
  std::error_code status;
  fs::remove_all(options_.folder, status);
  fs::create_directories(options_.folder, status);
  const fs::path log = options_.folder / "setup.log";
  clean_ = options_.folder / "clean";
  applied_ = options_.folder / "applied";
  std::string error;
  if (!crash_harness::BuildCrashWorld(clean_, options_.seed, world_, error)) {
    std::fprintf(stderr, "crash harness: %s\n", error.c_str());
    return 2;
  }
  original_ = crash_harness::SnapshotOf(world_.game());

  // The applied world, and how long an uninterrupted apply and restore take here.
  if (!CopyWorld(clean_, applied_)) return 2;
  auto started = std::chrono::steady_clock::now();
  if (RunCli(applied_, {"apply"}, {}, log).exitCode != 0) {
    std::fprintf(stderr, "crash harness: the uninterrupted apply failed (see %s)\n", log.c_str());
    return 2;
  }
  applyTime_ = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  // The comparison must see a swap, or it proves nothing.
  if (crash_harness::SnapshotOf(applied_ / "game") == original_) {
    std::fprintf(stderr, "crash harness: the apply changed no game file\n");
    return 2;
  }
  const fs::path control = options_.folder / "control";
  if (!CopyWorld(applied_, control)) return 2;
  started = std::chrono::steady_clock::now();
  int lost = 0;
  int leftOver = 0;
  if (RunCli(control, {"restore"}, {}, log).exitCode != 0 || !CheckGame(control, lost, leftOver)) {
    std::fprintf(stderr, "crash harness: the uninterrupted restore failed\n");
    return 2;
  }
  restoreTime_ = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  // Every pack entry and every listed name is a step or two; the rest is a handful per command.
  applyBound_ = 2u * static_cast<uint64_t>(world_.packEntries + world_.listedNames);
  restoreBound_ = static_cast<uint64_t>(world_.listedNames) + 8;

  std::atomic<int> next{0};
  std::mutex totalsMutex;
  TrialResult totals;
  int intact = 0;
  int failedRestores = 0;
  std::vector<std::thread> workers;
  for (int worker = 0; worker < kParallelTrials; ++worker) {
    workers.emplace_back([&, worker] {
      const fs::path trial = options_.folder / ("trial" + std::to_string(worker));
      const fs::path trialLog = options_.folder / ("trial" + std::to_string(worker) + ".log");
      for (int number = next++; number < options_.trials; number = next++) {
        const TrialResult result = RunTrial(number, trial, trialLog);
        std::lock_guard<std::mutex> lock(totalsMutex);
        intact += result.intact;
        totals.lost += result.lost;
        totals.leftOver += result.leftOver;
        totals.kills += result.kills;
        failedRestores += result.restoreFailed;
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  std::printf("trials %d, originals intact %d, lost files %d\n", options_.trials, intact,
              totals.lost);
  std::printf(
      "(%d kills; %d files left over; %d failed restores; apply %.0f ms, restore %.0f ms)\n",
      totals.kills, totals.leftOver, failedRestores, applyTime_.count() / 1000.0,
      restoreTime_.count() / 1000.0);
  const bool proven = intact == options_.trials && totals.lost == 0 && totals.leftOver == 0;
  if (proven) {
    fs::remove_all(options_.folder, status);
  }
  return proven ? 0 : 1;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--cli") {
      options.cli = value;
    } else if (name == "--folder") {
      options.folder = fs::absolute(value);
    } else if (name == "--trials") {
      options.trials = std::atoi(value);
    } else if (name == "--seed") {
      options.seed = std::strtoull(value, nullptr, 10);
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && !options.cli.empty() && !options.folder.empty() && options.trials > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: vestra-crash-harness --cli PATH --folder DIR [--trials N] [--seed N]\n");
    return 2;
  }
  // No display: the game-running check must not find another test's fake game window.
  unsetenv("DISPLAY");
  return Harness(std::move(options)).Run();
}
