// The VT220 emulation against a terminal nobody here wrote: the same bytes, recorded from
// vi, less, man, top (TERM=vt220 and TERM=xterm-256color) and vttest's first two menus
// (record.py in vt220_streams), drawn by the engine and by a plain tmux pane of 80x24
// give the same text rows. vttest's streams are compared at every point where it
// waited for Return, so each of its screens is compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_harness.h"
#include "platform/cp437.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

const std::string kStreams = VT220_STREAMS_DIR;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::size_t> cutsOf(const std::string& stream) {
  std::vector<std::size_t> cuts;
  std::istringstream in(contents(kStreams + "/" + stream + ".cuts"));
  for (std::size_t cut; in >> cut;) cuts.push_back(cut);
  return cuts;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// A row of the screen model as the user sees it, in UTF-8 without trailing blanks.
std::string shownRow(const Screen& screen, int row) {
  std::string out;
  for (int c = 1; c <= screen.width(); ++c) {
    const Cell cell = screen.cell(row, c);
    appendUtf8(out, cell.wide ? cell.wide : cp437Glyph(cell.ch));
  }
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

struct StreamCase {
  std::string stream;  // a file of vt220_streams
  std::size_t length;  // how much of it is drawn
  std::string name;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// vttest's screens where tmux is no reference: the 132-column box (neither has 132
// columns, and where its right edges land past column 80 is each one's own); the
// autowrap screens (in 80 and 132 columns), whose margins tmux leaves out of order
// where vttest asks for the letters in order (as they are here); the
// origin-mode screen, whose line tmux puts at the top where vttest says it belongs at
// the bottom (where it is here); the rendition screen, whose line-drawing cells tmux's
// capture gives as their ASCII letters.
const std::string kNotComparable[] = {"vttest_menu1_screen2", "vttest_menu1_screen3", "vttest_menu1_screen4",
                                      "vttest_menu2_screen11", "vttest_menu2_screen15"};

std::vector<StreamCase> streamCases() {
  std::vector<StreamCase> cases;
  for (const char* program : {"vi", "less", "man", "top"}) {
    for (const char* term : {"vt220", "xterm-256color"}) {
      const std::string stream = std::string(program) + "-" + term + ".bin";
      std::string name = std::string(program) + "_" + term;
      std::replace(name.begin(), name.end(), '-', '_');
      cases.push_back({stream, contents(kStreams + "/" + stream).size(), name});
    }
  }
  for (const char* menu : {"1", "2"}) {
    const std::string stream = std::string("vttest-") + menu + ".bin";
    const std::vector<std::size_t> cuts = cutsOf(stream);
    for (std::size_t k = 0; k < cuts.size(); ++k) {
      std::string name = "vttest_menu" + std::string(menu) + "_screen" + std::to_string(k);
      if (std::find(std::begin(kNotComparable), std::end(kNotComparable), name) != std::end(kNotComparable)) continue;
      cases.push_back({stream, cuts[k], std::move(name)});
    }
  }
  return cases;
}

class Vt220AsTmux : public SessionFixture, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(Vt220AsTmux, DrawsTheSameTextRows) {
  const StreamCase& c = GetParam();
  const std::string bytes = contents(kStreams + "/" + c.stream).substr(0, c.length);
  ASSERT_EQ(bytes.size(), c.length) << "the recording " << c.stream;

  state().terminalType = TerminalType::Vt220;
  for (std::size_t at = 0; at < bytes.size(); at += 255) session().emulation->receive(ByteView(bytes).substr(at, 255));
  std::vector<std::string> ours;
  for (int r = 1; r <= 24; ++r) ours.push_back(shownRow(screen(), r));

  e2e::TempDir paneDir;
  e2e::writeFile(paneDir / "stream", bytes);
  // Raw output (the recording's line ends are the terminal's own already), and tmux's
  // answers to the requests in it not echoed. The pane
  // stays open: tmux may drop what a pane that ended had not yet passed on.
  e2e::TmuxPane pane(paneDir.path(), "stty -opost -echo; cat stream; exec sleep 1000", 80, 24);
  const bool same = pane.waitForScreen([&](const e2e::PaneScreen& screen) {
    for (int r = 1; r <= 24; ++r)
      if (screen.row(r) != ours[static_cast<std::size_t>(r - 1)]) return false;
    return true;
  });
  if (!same) {
    std::string diff;
    for (int r = 1; r <= 24; ++r) {
      const std::string theirs = pane.last() ? pane.last()->row(r) : std::string();
      if (theirs != ours[static_cast<std::size_t>(r - 1)])
        diff += "row " + std::to_string(r) + "\n  tmux:    " + theirs + "\n  corvane: " + ours[static_cast<std::size_t>(r - 1)] + "\n";
    }
    ADD_FAILURE() << "the rows differ:\n" << diff;
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, Vt220AsTmux, ::testing::ValuesIn(streamCases()),
                         [](const ::testing::TestParamInfo<StreamCase>& param) { return param.param.name; });

}  // namespace
}  // namespace corvane
