/*
 * Tests how the parser's key names and modifier flags become X11 keysyms and masks. hotkey_keysym
 * must give a symbol for every name hotkey_key_names lists. X11HotkeyModifiers holds the masks the
 * server assigns to Alt, Super, NumLock and ScrollLock, and from them builds three things: a
 * grab's mask, the lock variants a grab must also cover, and an event state with the locks
 * stripped, all read from its fields at each call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/keysym.h>

#include "hotkeys/hotkey_parser.h"
#include "platform/linux/hotkeys/x11_hotkey_modifiers.h"

namespace quillet {
namespace {

TEST(X11HotkeyKeys, EveryKeyTheParserAcceptsHasASymbol) {
  for (const auto name : hotkey_key_names()) {
    EXPECT_NE(hotkey_keysym(name), KeySym(NoSymbol)) << name;
  }
  EXPECT_EQ(hotkey_keysym("Space"), KeySym(XK_space));
  EXPECT_EQ(hotkey_keysym("B"), KeySym(XK_b)) << "the key, not the capital letter";
  EXPECT_EQ(hotkey_keysym("7"), KeySym(XK_7));
  EXPECT_EQ(hotkey_keysym("F11"), KeySym(XK_F11));
  EXPECT_EQ(hotkey_keysym("PageUp"), KeySym(XK_Page_Up));
  EXPECT_EQ(hotkey_keysym("Nothing"), KeySym(NoSymbol));
}

// Each lock the server has doubles the variants: CapsLock alone gives 2, with NumLock 4, with
// ScrollLock as well 8. A zero num_lock or scroll_lock stands for a lock with no modifier and adds
// no variant.
TEST(X11HotkeyModifiersTest, LockVariantsCoverEveryMixOfTheLocksTheServerHas) {
  struct Case {
    unsigned num_lock, scroll_lock;
    std::vector<unsigned> variants;
  };
  const Case cases[] = {
      {0, 0, {0, LockMask}},
      {Mod2Mask, 0, {0, LockMask, Mod2Mask, LockMask | Mod2Mask}},
      {Mod2Mask,
       Mod3Mask,
       {0, LockMask, Mod2Mask, LockMask | Mod2Mask, Mod3Mask, LockMask | Mod3Mask,
        Mod2Mask | Mod3Mask, LockMask | Mod2Mask | Mod3Mask}},
  };
  for (const auto& c : cases) {
    X11HotkeyModifiers modifiers;
    modifiers.num_lock = c.num_lock;
    modifiers.scroll_lock = c.scroll_lock;
    const auto variants = modifiers.lock_variants();
    EXPECT_EQ(variants.front(), 0u) << "the plain combination first";
    EXPECT_THAT(variants, ::testing::UnorderedElementsAreArray(c.variants));
  }
}

TEST(X11HotkeyModifiersTest, MasksFollowTheServersMap) {
  X11HotkeyModifiers modifiers;
  modifiers.alt = Mod1Mask;
  modifiers.super = Mod4Mask;
  modifiers.num_lock = Mod2Mask;
  EXPECT_EQ(modifiers.mask_for(kHotkeyControl | kHotkeyShift), unsigned(ControlMask | ShiftMask));
  EXPECT_EQ(modifiers.mask_for(kHotkeyAlt | kHotkeySuper), unsigned(Mod1Mask | Mod4Mask));
  // Changing the field changes the result, so mask_for reads the server's map from the fields each
  // call rather than assuming Mod4Mask for Super.
  modifiers.super = Mod3Mask;
  EXPECT_EQ(modifiers.mask_for(kHotkeySuper), unsigned(Mod3Mask));
  // A key event's state: the locks and the pointer buttons say nothing about the combination.
  EXPECT_EQ(modifiers.without_locks(ControlMask | ShiftMask | LockMask | Mod2Mask | Button1Mask),
            unsigned(ControlMask | ShiftMask));
}

}  // namespace
}  // namespace quillet
