/*
 * Paints the pictures of the menus and the toolbar from grids of letters held in the code, so no
 * image files are needed. AddMenuImages goes through the picture numbers in order, and for each
 * one MenuPicture paints a new bitmap pixel by pixel, asking ColorOf for the colour of each
 * letter. A letter without a palette entry gets the mask colour, which the image list is told to
 * treat as transparent. The place of a grid in the table is also its number in the list, so the
 * grids and the MenuImage values must keep the same order.
 */
#include "config/menu_images.h"

#include "platform/win32/handles.h"

namespace config {

namespace {

// Pixel art, one letter a pixel; '.' is transparent.
using Art = char[kMenuImageSize][kMenuImageSize + 1];

// One palette entry. Letters are compared exactly, so upper and lower case differ. A colour equal
// to kMenuImageMask must not be used here, since its pixels would turn transparent.
struct Ink {
    char letter;
    COLORREF color;
};

// clang-format off
const Ink kPalette[] = {
    {'k', RGB(32, 32, 32)},    {'w', RGB(255, 255, 255)}, {'g', RGB(160, 160, 160)},
    {'d', RGB(96, 96, 104)},   {'s', RGB(170, 170, 180)}, {'b', RGB(0, 84, 198)},
    {'n', RGB(0, 0, 128)},     {'a', RGB(0, 128, 128)},   {'r', RGB(200, 30, 30)},
    {'y', RGB(218, 165, 32)},  {'o', RGB(140, 100, 10)},  {'m', RGB(240, 220, 90)},
    {'u', RGB(139, 90, 43)},   {'t', RGB(222, 184, 135)}, {'c', RGB(250, 240, 210)},
    {'e', RGB(0, 150, 0)},
};
// clang-format on

// clang-format off
const Art kPictures[kMenuImageCount] = {
    // Cancel Settings: an arrow turning back.
    {"................",
     "................",
     "....b...........",
     "...bb...........",
     "..bbbbbbbbb.....",
     ".bbbbbbbbbbbb...",
     "..bbbbbbbbbbbb..",
     "...bb......bbbb.",
     "....b.......bbb.",
     ".............bb.",
     ".............bb.",
     "............bbb.",
     ".....bbbbbbbbbb.",
     ".....bbbbbbbbb..",
     "................",
     "................"},
    // Save Settings: a floppy disk.
    {"................",
     ".nnnnnnnnnnnnn..",
     ".nnwwwwwwwwwnnn.",
     ".nnwggggggwwnnn.",
     ".nnwwwwwwwwwnnn.",
     ".nnwggggggwwnnn.",
     ".nnwwwwwwwwwnnn.",
     ".nnwwwwwwwwwnnn.",
     ".nnnnnnnnnnnnnn.",
     ".nnnsssssssssnn.",
     ".nnnssddsssssnn.",
     ".nnnssddsssssnn.",
     ".nnnssddsssssnn.",
     ".nnnsssssssssnn.",
     ".nnnnnnnnnnnnnn.",
     "................"},
    // Exit: an arrow leaving through a door.
    {"................",
     ".kkkkkkkkk......",
     ".kuuuuuuuk......",
     ".kuuuuuuuk......",
     ".kuuuuuuuk.r....",
     ".kuuuuuuuk.rr...",
     ".kuuuurrrrrrrr..",
     ".kuuuurrrrrrrrr.",
     ".kuuuurrrrrrrr..",
     ".kuuuuuuuk.rr...",
     ".kuuuuuuuk.r....",
     ".kuuuuuuuk......",
     ".kuuuuuuuk......",
     ".kuuuuuuuk......",
     ".kkkkkkkkk......",
     "................"},
    // Home Page: a house.
    {"................",
     ".......rr.......",
     "......rrrr......",
     ".....rrrrrr.....",
     "....rrrrrrrr....",
     "...rrrrrrrrrr...",
     "..rrrrrrrrrrrr..",
     ".rrrrrrrrrrrrrr.",
     "...kcccccccck...",
     "...kcbbcuuuck...",
     "...kcbbcuuuck...",
     "...kccccuuuck...",
     "...kccccuyuck...",
     "...kccccuuuck...",
     "...kkkkkkkkkk...",
     "................"},
    // Other Products: a stack of boxes.
    {"................",
     "....uuuuuuuu....",
     "....uttccttu....",
     "....uttccttu....",
     "....uttccttu....",
     "....uttccttu....",
     "....uttccttu....",
     "....uuuuuuuu....",
     "uuuuuuuuuuuuuuuu",
     "uttccttuuttccttu",
     "uttccttuuttccttu",
     "uttccttuuttccttu",
     "uttccttuuttccttu",
     "uttccttuuttccttu",
     "uttccttuuttccttu",
     "uuuuuuuuuuuuuuuu"},
    // Spare: a sheet of paper.
    {"................",
     "..kkkkkkkk......",
     "..kwwwwwwkk.....",
     "..kwwwwwwkwk....",
     "..kwwwwwwkkkk...",
     "..kwwwwwwwwwk...",
     "..kwggggggwwk...",
     "..kwwwwwwwwwk...",
     "..kwggggggggk...",
     "..kwwwwwwwwwk...",
     "..kwggggggggk...",
     "..kwwwwwwwwwk...",
     "..kwgggggwwwk...",
     "..kwwwwwwwwwk...",
     "..kkkkkkkkkkk...",
     "................"},
    // EMail to Author: an envelope.
    {"................",
     "................",
     "................",
     ".kkkkkkkkkkkkkk.",
     ".kdwwwwwwwwwwdk.",
     ".kwdwwwwwwwwdwk.",
     ".kwwdwwwwwwdwwk.",
     ".kwwwdwwwwdwwwk.",
     ".kwwwwdwwdwwwwk.",
     ".kwwwwwddwwwwwk.",
     ".kwwwwwwwwwwwwk.",
     ".kwwwwwwwwwwwwk.",
     ".kkkkkkkkkkkkkk.",
     "................",
     "................",
     "................"},
    // Help Contents: a book.
    {"................",
     "...kkkkkkkkkkk..",
     "...knbbbbbbbbk..",
     "...knbbbbbbbbk..",
     "...knbwwwwwwbk..",
     "...knbwwwwwwbk..",
     "...knbbbbbbbbk..",
     "...knbbbbbbbbk..",
     "...knbbbbbbbbk..",
     "...knbbbbbbbbk..",
     "...knbbbbbbbbk..",
     "...knkkkkkkkkk..",
     "...knwwwwwwwwk..",
     "...kkkkkkkkkkk..",
     "................",
     "................"},
    // Help: a question mark.
    {"................",
     ".....bbbbbb.....",
     "...bbbbbbbbbb...",
     "..bbbbwwwwbbbb..",
     "..bbbwwbbwwbbb..",
     ".bbbbwwbbwwbbbb.",
     ".bbbbbbbbwwbbbb.",
     ".bbbbbbbwwbbbbb.",
     ".bbbbbbwwbbbbbb.",
     ".bbbbbbwwbbbbbb.",
     "..bbbbbbbbbbbb..",
     "..bbbbbwwbbbbb..",
     "...bbbbwwbbbb...",
     ".....bbbbbb.....",
     "................",
     "................"},
    // About: the letter i.
    {"................",
     ".....aaaaaa.....",
     "...aaaaaaaaaa...",
     "..aaaaawwaaaaa..",
     "..aaaaawwaaaaa..",
     ".aaaaaaaaaaaaaa.",
     ".aaaaawwwaaaaaa.",
     ".aaaaaawwaaaaaa.",
     ".aaaaaawwaaaaaa.",
     ".aaaaaawwaaaaaa.",
     "..aaaaawwaaaaa..",
     "..aaaawwwwaaaa..",
     "...aaaaaaaaaa...",
     ".....aaaaaa.....",
     "................",
     "................"},
    // Lock: the padlock of the program's picture.
    {"................",
     ".....ssssss.....",
     "....ssddddss....",
     "....sd....ds....",
     "....sd....ds....",
     "....sd....ds....",
     "..oooooooooooo..",
     "..oyyyyyyyyyyo..",
     "..oyyyyyyyyyyo..",
     "..oyyyykkyyyyo..",
     "..oyyykkkkyyyo..",
     "..oyyyykkyyyyo..",
     "..oyyyykkyyyyo..",
     "..oyyyyyyyyyyo..",
     "..oooooooooooo..",
     "................"},
    // Lock and StandBy: the padlock and the moon.
    {"..........mmmm..",
     ".........mmm....",
     "........mmm.....",
     "........mmm.....",
     "........mmm.....",
     "....sss..mmm....",
     "...ss.ss..mmmm..",
     "...s...s........",
     "...s...s........",
     ".ooooooooo......",
     ".oyyyyyyyo......",
     ".oyyykyyyo......",
     ".oyyykyyyo......",
     ".oyyyyyyyo......",
     ".ooooooooo......",
     "................"},
    // Configure: a window with a gear.
    {"................",
     ".kkkkkkkkkkkkkk.",
     ".knnnnnnnnnnwwk.",
     ".knnnnnnnnnnwwk.",
     ".kkkkkkkkkkkkkk.",
     ".kwwwwwddwwwwwk.",
     ".kwwwddddddwwwk.",
     ".kwwwddddddwwwk.",
     ".kwwdddwwdddwwk.",
     ".kwwdddwwdddwwk.",
     ".kwwwddddddwwwk.",
     ".kwwwddddddwwwk.",
     ".kwwwwwddwwwwwk.",
     ".kwwwwwwwwwwwwk.",
     ".kkkkkkkkkkkkkk.",
     "................"},
    // Hide: a window going down to the tray.
    {"................",
     ".kkkkkkkkkkkkkk.",
     ".knnnnnnnnnnwwk.",
     ".knnnnnnnnnnwwk.",
     ".kkkkkkkkkkkkkk.",
     ".kwwwwwwwwwwwwk.",
     ".kwwwwwbbwwwwwk.",
     ".kwwwwwbbwwwwwk.",
     ".kwwwwwbbwwwwwk.",
     ".kwwwbbbbbbwwwk.",
     ".kwwwwbbbbwwwwk.",
     ".kwwwwwbbwwwwwk.",
     ".kwwwkkkkkkwwwk.",
     ".kwwwwwwwwwwwwk.",
     ".kkkkkkkkkkkkkk.",
     "................"},
};
// clang-format on

COLORREF ColorOf(char letter)
{
    // The first match wins, so a letter entered twice keeps its earlier colour. The '.' has no
    // entry and falls through to the mask; a mistyped letter does the same and shows as a hole in
    // the picture, with no error. For 'k' the first entry already matches and gives RGB(32, 32,
    // 32).
    for (const Ink& ink : kPalette)
        if (ink.letter == letter)
            return ink.color;
    return kMenuImageMask;
}

}  // namespace

// The index goes straight into the table without a check, so it must be from 0 to kMenuImageCount
// - 1. Each call paints a fresh bitmap and hands it to the caller by value.
ui::Bitmap MenuPicture(MenuImage index)
{
    ui::Bitmap picture(kMenuImageSize, kMenuImageSize);
    {
        // The inner block ends the three holders before the picture is returned, in reverse order:
        // the selection, the memory context, the screen context. The order matters because GDI
        // allows a bitmap in only one context at a time, and an image list cannot take a bitmap
        // that is still selected.
        const platform::WindowDc screen(nullptr);
        const platform::OwnedMemoryDc dc(CreateCompatibleDC(screen.Get()));
        // A new memory context starts with a one-pixel monochrome bitmap, so the picture has to be
        // selected before anything is drawn.
        const platform::SelectedObject drawing(dc.Get(), picture.Handle());
        const Art& art = kPictures[index];
        // The first index is the row, so a grid reads on the page as it looks on the screen. Each
        // pixel is written, the transparent ones with the mask colour, so nothing is left
        // undefined; the zero that ends each row is not read. In the Lock grid, row 9 is
        // "..oyyyykkyyyyo..": x = 0 gives the mask and x = 7 the dark 'k' of the keyhole.
        for (int y = 0; y < kMenuImageSize; ++y)
            for (int x = 0; x < kMenuImageSize; ++x)
                SetPixelV(dc.Get(), x, y, ColorOf(art[y][x]));
    }
    return picture;
}

// The list should be empty on entry, so that picture i lands at position i, the number the actions
// pass. The spare sheet of paper is added too: it holds position 5, and without it the envelope at
// 6 and all later pictures would move down by one.
void AddMenuImages(ui::ImageList& list)
{
    // The mask passed to Add must be the colour that ColorOf returns for '.'; otherwise the
    // background would show as a solid square.
    for (int i = 0; i < kMenuImageCount; ++i)
        list.Add(MenuPicture(static_cast<MenuImage>(i)), kMenuImageMask);
}

}  // namespace config
