/*
 * Tests both directions between PC codes and Unicode: cp437Glyph gives the character that shows a
 * code, and cp437Code gives the code for a typed character, or nullopt. The first test compares
 * chosen codes with literal glyphs, the second sweeps all 256 for controls and shared glyphs, and
 * the third feeds glyphs back through cp437Code, which can only work because the second holds.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <map>

namespace corvane {
namespace {

TEST(Cp437, GlyphsAcrossTheRanges) {
  struct Case {
    int code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0, U' '},    {1, U'☺'},    {2, U'☻'},    {3, U'♥'},    {4, U'♦'},    {5, U'♣'},
      {6, U'♠'},    {7, U'•'},    {8, U'◘'},    {9, U'○'},    {10, U'◙'},   {11, U'♂'},
      {12, U'♀'},   {13, U'♪'},   {14, U'♫'},   {15, U'☼'},   {16, U'►'},   {17, U'◄'},
      {18, U'↕'},   {19, U'‼'},   {20, U'¶'},   {21, U'§'},   {22, U'▬'},   {23, U'↨'},
      {24, U'↑'},   {25, U'↓'},   {26, U'→'},   {27, U'←'},   {28, U'∟'},   {29, U'↔'},
      {30, U'▲'},   {31, U'▼'},   {32, U' '},   {48, U'0'},   {65, U'A'},   {126, U'~'},
      {127, U'⌂'},  {128, U'Ç'},  {129, U'ü'},  {142, U'Ä'},  {154, U'Ü'},  {155, U'¢'},
      {158, U'₧'},  {159, U'ƒ'},  {164, U'ñ'},  {168, U'¿'},  {169, U'⌐'},  {171, U'½'},
      {175, U'»'},  {176, U'░'},  {177, U'▒'},  {178, U'▓'},  {179, U'│'},  {180, U'┤'},
      {181, U'╡'},  {185, U'╣'},  {186, U'║'},  {187, U'╗'},  {188, U'╝'},  {191, U'┐'},
      {192, U'└'},  {193, U'┴'},  {194, U'┬'},  {195, U'├'},  {196, U'─'},  {197, U'┼'},
      {200, U'╚'},  {201, U'╔'},  {205, U'═'},  {206, U'╬'},  {209, U'╤'},  {216, U'╪'},
      {217, U'┘'},  {218, U'┌'},  {219, U'█'},  {220, U'▄'},  {221, U'▌'},  {222, U'▐'},
      {223, U'▀'},  {224, U'α'},  {225, U'ß'},  {226, U'Γ'},  {227, U'π'},  {228, U'Σ'},
      {229, U'σ'},  {230, U'µ'},  {231, U'τ'},  {232, U'Φ'},  {233, U'Θ'},  {234, U'Ω'},
      {235, U'δ'},  {236, U'∞'},  {237, U'φ'},  {238, U'ε'},  {239, U'∩'},  {240, U'≡'},
      {241, U'±'},  {242, U'≥'},  {243, U'≤'},  {244, U'⌠'},  {245, U'⌡'},  {246, U'÷'},
      {247, U'≈'},  {248, U'°'},  {249, U'∙'},  {250, U'·'},  {251, U'√'},  {252, U'ⁿ'},
      {253, U'²'},  {254, U'■'},  {255, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437Glyph(static_cast<std::uint8_t>(c.code)), c.glyph) << "code " << c.code;
  }
}

TEST(Cp437, EveryCodeHasItsOwnPrintableGlyphButTheBlanks) {
  std::map<char32_t, int> seen;
  for (int code = 0; code < 256; ++code) {
    char32_t g = cp437Glyph(static_cast<std::uint8_t>(code));
    EXPECT_GE(g, U' ') << "code " << code << " would reach the terminal as a control";
    // DEL and the controls 0x80 to 0x9F are barred too; code 255 gives U+00A0, the first value
    // past them.
    EXPECT_FALSE(g >= 0x7F && g < 0xA0) << "code " << code;
    if (code == 0) continue;  // deliberately the same blank as 32
    // emplace keeps an existing entry, so on a clash the message names the earlier code from
    // it->second.
    auto [it, fresh] = seen.emplace(g, code);
    EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " share a glyph";
  }
  EXPECT_EQ(cp437Glyph(0), cp437Glyph(32));
}

TEST(Cp437, TypedCharactersGiveTheCodeShowingThem) {
  // Starts at 32 because code 0 shows the same blank, and a typed space must give 32.
  for (int code = 32; code < 256; ++code) {
    // The glyph of 127, ⌂, is among those refused below.
    if (code == 127) continue;
    EXPECT_EQ(cp437Code(cp437Glyph(static_cast<std::uint8_t>(code))), code) << "code " << code;
  }
  // Pictures of control codes stay pictures: typing one must not act as Ctrl-A or
  // Backspace. The rest are characters the PC's set does not have.
  const char32_t refused[] = {U'☺', U'♪', U'◘', U'⌂', U'€', U'œ', U'Ł', 0x80, 0x2028, U'😀', 0};
  // 0x80 is a Unicode control here, not code 128, whose glyph is Ç.
  for (char32_t c : refused) EXPECT_EQ(cp437Code(c), std::nullopt) << "U+" << std::hex << int(c);
}

}  // namespace
}  // namespace corvane
