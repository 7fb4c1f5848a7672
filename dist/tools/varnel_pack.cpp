// Build tool: packs the distribution.
//   varnel_pack lzh OUT.LZH FILE...          an LZH archive of the files
//   varnel_pack sfx STUB IN.LZH OUT.EXE      the extractor STUB with that
//                                            archive appended, so that the
//                                            two forms hold the same bytes
// Members are named after the files' last path components. Their time is
// taken from SOURCE_DATE_EPOCH when it is set (reproducible builds),
// otherwise from each file's modification time. Programs (.EXE) and the
// runtime model (.MDL) get mode 0755, every other file 0644, whatever the
// build's umask left on the staged copies.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dist/tools/lzh_archive.h"
#include "dist/tools/self_extract_format.h"

namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, bool executable) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return false;
  return !executable || chmod(path.c_str(), 0755) == 0;
}

bool Collect(int argc, char** argv, int first, std::vector<LzhMember>* members) {
  const char* epoch = getenv("SOURCE_DATE_EPOCH");
  for (int i = first; i < argc; ++i) {
    const std::string path = argv[i];
    LzhMember m;
    m.name =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (!ReadFile(path, &m.data)) {
      fprintf(stderr, "varnel_pack: cannot read %s\n", path.c_str());
      return false;
    }
    struct stat st;
    int64_t when =
        epoch != nullptr ? atoll(epoch) : (stat(path.c_str(), &st) == 0 ? st.st_mtime : 0);
    m.unixTime = when;
    const bool program = m.name.size() > 4 && (m.name.compare(m.name.size() - 4, 4, ".EXE") == 0 ||
                                               m.name.compare(m.name.size() - 4, 4, ".MDL") == 0);
    m.mode = program ? 0100755 : 0100644;
    members->push_back(std::move(m));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "lzh" && argc > 3) || (mode == "sfx" && argc == 5))) {
    fprintf(stderr, "usage: varnel_pack lzh OUT FILE... | varnel_pack sfx STUB IN.LZH OUT\n");
    return 2;
  }
  std::vector<uint8_t> archive;
  std::string error;
  if (mode == "lzh") {
    std::vector<LzhMember> members;
    if (!Collect(argc, argv, 3, &members)) return 1;
    if (!LzhWrite(members, &archive, &error)) {
      fprintf(stderr, "varnel_pack: %s\n", error.c_str());
      return 1;
    }
    if (!WriteFile(argv[2], archive, false)) {
      fprintf(stderr, "varnel_pack: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  std::vector<LzhMember> check;
  if (!ReadFile(argv[3], &archive) || !LzhRead(archive.data(), archive.size(), &check, &error)) {
    fprintf(stderr, "varnel_pack: %s is no archive that unpacks: %s\n", argv[3], error.c_str());
    return 1;
  }
  std::vector<uint8_t> program;
  if (!ReadFile(argv[2], &program)) {
    fprintf(stderr, "varnel_pack: cannot read %s\n", argv[2]);
    return 1;
  }
  const uint64_t offset = program.size();
  if (offset + archive.size() > 0xFFFFFFFFu) {
    fprintf(stderr, "varnel_pack: the self-extracting program would pass 4 GiB\n");
    return 1;
  }
  program.insert(program.end(), archive.begin(), archive.end());
  program.insert(program.end(), kSelfExtractMark, kSelfExtractMark + 4);
  for (int shift = 0; shift < 32; shift += 8)
    program.push_back(static_cast<uint8_t>(offset >> shift));
  if (!WriteFile(argv[4], program, true)) {
    fprintf(stderr, "varnel_pack: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
