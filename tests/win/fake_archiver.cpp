// A fake archiver for the end-to-end tests on Windows, built as pkzip.exe,
// arj.exe, pak.exe and zoo.exe. Each call records, under the folder named
// by FAKE_LOG, as call number N:
//   N.argv   the program's name and its arguments, one a line
//   N.cwd    the working directory
//   N.stdin  its standard input, byte for byte
// "pkzip -z BASE" then rewrites BASE.ZIP (found in any letter case, as the
// file system does) as "FAKE ZIP", CR LF, and the comment it was given;
// "arj c ARCHIVE -zFILE" rewrites ARCHIVE (or ARCHIVE.ARJ) as "FAKE ARJ",
// CR LF, and FILE.
// With FAKE_SLEEP set, it first sleeps that many milliseconds.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string readAll(std::FILE* in) {
  std::string bytes;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    bytes.append(buffer, got);
  return bytes;
}

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

int nextCallNumber(const std::string& log) {
  int count = 0;
  std::ifstream(log + "\\count") >> count;
  std::ofstream(log + "\\count") << count + 1;
  return count + 1;
}

std::string programName(const char* path) {
  std::string name = path;
  const std::string::size_type slash = name.find_last_of("\\/");
  if (slash != std::string::npos)
    name = name.substr(slash + 1);
  const std::string::size_type dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
  const char* log = std::getenv("FAKE_LOG");
  if (log == nullptr) {
    std::fprintf(stderr, "FAKE_LOG must name the log folder\n");
    return 2;
  }
  if (const char* sleep = std::getenv("FAKE_SLEEP"))
    ::Sleep(static_cast<DWORD>(std::atoi(sleep)));
  const std::string call = std::string(log) + "\\" + std::to_string(nextCallNumber(log));
  const std::string name = programName(argv[0]);

  std::string words = name + "\n";
  for (int i = 1; i < argc; ++i)
    words += std::string(argv[i]) + "\n";
  writeFile(call + ".argv", words);
  char cwd[MAX_PATH * 4];
  ::GetCurrentDirectoryA(sizeof cwd, cwd);
  writeFile(call + ".cwd", std::string(cwd) + "\n");
  _setmode(_fileno(stdin), _O_BINARY);
  const std::string comment = readAll(stdin);
  writeFile(call + ".stdin", comment);

  if (name == "pkzip" && argc == 3 && std::string(argv[1]) == "-z") {
    const std::string archive = std::string(argv[2]) + ".ZIP";
    if (::GetFileAttributesA(archive.c_str()) == INVALID_FILE_ATTRIBUTES) {
      std::fprintf(stderr, "pkzip: can't find %s\n", archive.c_str());
      return 1;
    }
    writeFile(archive, "FAKE ZIP\r\n" + comment);
    std::printf("pkzip: comment stored in %s\n", archive.c_str());
  }
  if (name == "arj" && argc == 4 && std::string(argv[1]) == "c" &&
      std::string(argv[3]).rfind("-z", 0) == 0) {
    std::ifstream in(std::string(argv[3]).substr(2), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The archive as named, or its base with the extension added.
    std::string archive = argv[2];
    if (::GetFileAttributesA(archive.c_str()) == INVALID_FILE_ATTRIBUTES)
      archive += ".ARJ";
    if (::GetFileAttributesA(archive.c_str()) == INVALID_FILE_ATTRIBUTES) {
      std::printf("Can't find %s\n", argv[2]);
      return 6;
    }
    writeFile(archive, "FAKE ARJ\r\n" + file);
  }
  return 0;
}
