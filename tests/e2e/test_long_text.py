"""A text of about a megabyte pasted through the clipboard into the real program: the web engine
cuts what an input takes to its own limit without a word, so the page must refuse the text, say
so, keep it in the input and store nothing, neither whole nor cut."""

import subprocess
import unittest

import test_quick_entry as quick_entry
from rig import wait_until

PASTED = "长文本" * (1024 * 1024 // 3)
LIMIT = 5000
COMPOSER = (160, 513)
COMPOSER_TEXT = (20, 505, 200, 16)  # the start of the composer's line: placeholder or text
ENTRY_TEXT = (12, 26, 150, 16)  # the same in the quick entry
TOP_BAND = (0, 0, 340, 20)  # where the error overlay's band lies, in either window


class LongText(quick_entry.ProgramSession):
    def setUp(self):
        super().setUp()
        clip = self.desktop.home / "pasted.txt"
        clip.write_text(PASTED, encoding="utf-8")
        with open(clip, "rb") as text:
            # -quiet keeps it in the foreground, where the rig ends it.
            self.desktop.spawn(["xclip", "-quiet", "-selection", "clipboard", "-i"], stdin=text,
                               stderr=subprocess.DEVNULL)
        wait_until(lambda: self.desktop.selection_owner("CLIPBOARD"),
                   what="the text on the clipboard")

    def input_text(self):
        """What the focused input holds, copied back out through the clipboard."""
        owner = self.desktop.selection_owner("CLIPBOARD")
        self.desktop.key("ctrl+a", "ctrl+c")
        wait_until(lambda: self.desktop.selection_owner("CLIPBOARD") not in (0, owner),
                   what="the program to own the clipboard")
        return self.desktop.run(["xclip", "-o", "-selection", "clipboard"])

    def paste_and_enter(self, pixels):
        """Pastes, then presses Enter once the pasted text is drawn: the engine reads the clipboard
        while keys go on arriving, and an Enter before it would meet an empty input."""
        before = pixels()
        self.desktop.key("ctrl+v")
        wait_until(lambda: pixels() != before, timeout=60, what="the pasted text drawn")
        self.desktop.key("Return")

    def assert_refused(self, band_colours):
        wait_until(lambda: self.tasks() or band_colours().get(quick_entry.ERROR_RED, 0) > 2000,
                   timeout=60, what="the refusal in the overlay")
        self.assertEqual([len(content) for content, _, _ in self.tasks()], [],
                         "the lengths of the texts stored")
        wait_until(lambda: band_colours().get(quick_entry.ERROR_RED, 0) > 2000,
                   what="the refusal in the overlay")
        kept = self.input_text()
        # The engine handed the page a cut text; it is still there, whole as the page saw it.
        self.assertGreater(len(kept), LIMIT)
        self.assertTrue(PASTED.startswith(kept), "the input keeps the pasted text")

    def test_the_board_composer_refuses_it(self):
        self.click_board(COMPOSER)
        self.paste_and_enter(lambda: self.board_pixels(COMPOSER_TEXT))
        self.assert_refused(lambda: self.board_colours(TOP_BAND))

        # The same input saves an ordinary text once the long one is replaced.
        self.desktop.key("ctrl+a")
        self.desktop.type_text("short")
        self.desktop.key("Return")
        self.wait_tasks([("short", None, quick_entry.TODAY)], "the ordinary text saved")

    def test_the_quick_entry_refuses_it_and_stays_up(self):
        self.show_entry()
        info = self.desktop.window_info(self.entry)
        x, y, width, height = ENTRY_TEXT
        self.paste_and_enter(
            lambda: self.desktop.pixels(info["x"] + x, info["y"] + y, width, height))
        self.assert_refused(lambda: self.entry_colours(TOP_BAND))
        self.assertTrue(self.entry_focused(), "the quick entry stays up")


if __name__ == "__main__":
    unittest.main()
