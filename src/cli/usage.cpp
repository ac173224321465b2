/*
 * Prints the command-line help and the version line to a stream the caller chooses.
 */
#include "cli/usage.h"

namespace cli {

// The help is one literal written with fputs, so none of its characters is read as a format. The
// exit codes it lists are only text, while the commands return the kExit constants, so a change to
// either must be made in both. The --download-base default described here matches the commands:
// RunApply warns when it was missing and a download failed, and RunUpdate then takes the service's
// base. In the interruption paragraph, apply turns the first signal into the engine's stop and
// checks it between requests, while restore installs no stop action.
void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: vestra-cli [--home DIR] [--game PATH] [--download-base URL] [--fallback-base URL]\n"
      "                  [--service-url URL] [--quiet] COMMAND\n"
      "\n"
      "Commands:\n"
      "  status              print the report of the costumes in force (JSON)\n"
      "  apply FILE|-        run an apply batch from the page's JSON request (FILE, or standard\n"
      "                      input for -): restore every original, then each swap in turn\n"
      "  restore             restore every original game file\n"
      "  md5 FILE            print the MD5 of the file (an empty line when it cannot be read)\n"
      "  encrypt KEY TEXT    print TEXT enciphered under KEY as hexadecimal text\n"
      "  decrypt KEY HEX     print the text that HEX deciphers to under KEY\n"
      "  unzip ARCHIVE DIR   extract every entry of the zip archive into DIR\n"
      "  fetch URL FILE [--force]\n"
      "                      download URL into FILE and print the downloader's result code\n"
      "                      (0 downloaded, 1 already up to date)\n"
      "  check               ask the version service where the pack index and packs are and\n"
      "                      about the program's own modules; print the values and which came\n"
      "                      from ToolUpgrade.dat (exit 1 when either question went unanswered)\n"
      "  update              the start-up pack refresh: ask the version service about the pack\n"
      "                      index (else use the stored answer), bring PACKHASH up to date,\n"
      "                      fetch every downloaded pack whose MD5 changed and write the ones in\n"
      "                      force into the game (exit 1 unless every stale pack was refreshed)\n"
      "\n"
      "Options:\n"
      "  --home DIR           program folder holding Config.ini, DLUrl.ini, PACKHASH, the packs\n"
      "                       and the swap record (default: $VESTRA_HOME, else the folder of\n"
      "                       this program)\n"
      "  --game PATH          the game's launcher (.../tcls/launcher.exe) or its install folder\n"
      "                       (default: GamePath of Config.ini, else the game's registry entry)\n"
      "  --download-base URL  where packs are fetched first, ending in '/' (default: none: packs\n"
      "                       not yet in the program folder come from the fallback only; for\n"
      "                       update, the version service's answer)\n"
      "  --fallback-base URL  where packs are fetched when that fails, ending in '/' (default:\n"
      "                       DLUrl.ini, else the built-in address)\n"
      "  --service-url URL    the version service (default: $VESTRA_SERVICE_URL, else\n"
      "                       http://127.0.0.1:8510/Interfaces/AloneToolVer.aspx)\n"
      "  --quiet              no progress, only results and errors\n"
      "  --help, --version\n"
      "\n"
      "Ctrl+C, SIGTERM or SIGHUP during apply stops the running download and starts no\n"
      "further swap; during restore the first lets it finish. A second one ends the program at\n"
      "once, and that is as safe as the first: the next apply, restore or status undoes the\n"
      "interrupted swap or finishes the interrupted restore from its journal.\n"
      "\n"
      "Exit codes: 0 done; 1 a request, the restore or the command failed; 2 bad arguments;\n"
      "3 the game client is running; 4 no game location is set; 5 the program folder cannot\n"
      "be created.\n",
      out);
}

// VESTRA_VERSION has to expand to a C string, since %s reads it.
void PrintVersion(std::FILE* out) { std::fprintf(out, "vestra-cli %s\n", VESTRA_VERSION); }

}  // namespace cli
