// The batch options at the file prompt: what names a directory or a pattern must be
// there; the earlier edition knows no such option (the name is a plain capture).
#include "transfer_fixture.h"

namespace corvane {
namespace {

using namespace pckeys;

class BatchPrompt : public TransferFixture {};

TEST_F(BatchPrompt, AMissingDirectoryOrNoMatchIsRefusedAtThePrompt) {
  eightDataBits();
  const struct {
    Key key;
    const char* typed;
  } cases[] = {{alt('R'), "nodir=y\r"}, {alt('T'), "*.none=y\r"}, {alt('T'), "missing.bin=g\r"}};
  for (const auto& c : cases) {
    command(c.key, c.typed);
    EXPECT_TRUE(screenHas("*** File not found. Try again.")) << c.typed << "\n" << screenDump();
    command(Key::byte('\r'));  // the prompt again: cancelled
    EXPECT_FALSE(state().captureOn) << c.typed;
    EXPECT_FALSE(state().transmitting) << c.typed;
  }
}

TEST_F(BatchPrompt, TheEarlierEditionCapturesIntoTheNameAsWithoutOption) {
  startQuietly(Edition::earlier());
  command(alt('R'), "log.txt=y\r");
  EXPECT_TRUE(state().captureOn) << screenDump();
  EXPECT_FALSE(state().protocolReceiving);
  EXPECT_EQ(state().captureFileName, "B:LOG.TXT");
}

}  // namespace
}  // namespace corvane
