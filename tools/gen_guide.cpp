/*
 * Builds the player's guide as one HTML page and stores it on disk. The text sits in two constant
 * raw strings, a head with the styles and a body with the chapters, which are joined in that order
 * into a single string. The writing function asks for that string, makes the target directory and
 * then hands the bytes over to be written. Nothing is filled in at run time, so the page depends
 * on the two constants alone and the output directory decides only where it lands.
 */
#include "tools/gen_guide.h"

#include "tools/genfile.h"

// The page is written here in full, so it can be read and changed in one place; it uses no
// scripts and no outside resources.
static const char* const c_guideHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Quellmoor: a guide for new railway builders</title>
<style>
body{font-family:sans-serif;line-height:1.5;background:#10141c;color:#dde3ea;margin:2em auto;
max-width:46em;padding:0 1em}
h1{color:#f0c060}h2{color:#9cc8f0;border-bottom:1px solid #3a4658;margin-top:1.8em}
kbd{background:#243044;border:1px solid #4a5a70;border-radius:3px;padding:0 .35em;
font-family:monospace}
table{border-collapse:collapse;width:100%}td{padding:.25em .6em;vertical-align:top}
tr:nth-child(even){background:#182030}td:first-child{white-space:nowrap;width:13em}
.tip{border-left:3px solid #f0c060;padding-left:.8em;color:#c8ced6}
</style>
</head>
<body>
)";

// Continues exactly where the head stops: the head leaves the html and body elements open and this
// text closes both, so neither half is a complete page alone. Being a raw string, it keeps line
// breaks and double quotes as typed, but a closing parenthesis directly followed by a double quote
// would end it early, as in an attribute value ending in rgb(0,0,0) before its quote. Figures and
// keys, such as twelve stops, fifteen tutorial steps or six times as fast, are plain text and not
// derived from game constants, so a change to those must be repeated here by hand.
static const char* const c_guideBody = R"(<h1>Quellmoor: a guide for new railway builders</h1>
<p>Quellmoor is a small planet of hexagon tiles (and exactly twelve pentagons), with a moon
above it. Towns, mines, farms and factories are already there; what they lack is a railway.
You lay the track, send trains along routes of up to twelve stops, and carry cargo from where
it is made to where it is wanted. Your production and service scores are kept, with your
achievements, on the LEADERBOARD page of the main menu.</p>
<p class="tip">New here? Pick TUTORIAL in the main menu: it walks you through fifteen short
steps on a small world and takes about five minutes.</p>

<h2>Moving around</h2>
<table>
<tr><td>Left drag</td><td>Turn the globe under the mouse.</td></tr>
<tr><td>Right drag</td><td>Orbit the camera around the globe.</td></tr>
<tr><td>Mouse wheel, middle drag</td><td>Zoom in and out.</td></tr>
<tr><td><kbd>Keypad +</kbd> <kbd>Keypad -</kbd></td><td>Tilt the view more or less towards
the horizon.</td></tr>
<tr><td><kbd>Keypad *</kbd></td><td>Zoom all the way out.</td></tr>
<tr><td><kbd>P</kbd> (hold)</td><td>Let the globe spin slowly.</td></tr>
<tr><td>Click on the other world</td><td>Switch between the planet and the moon.</td></tr>
</table>

<h2>Laying track</h2>
<p>Track runs from tile to tile, always through the middle of a tile and out over one of its
edges. Hold <kbd>Shift</kbd>, press the left mouse button near the edge where the piece should
start, and drag to the edge where it should end; let go and the piece is laid. A yellow marker
shows where the drag began, and the preview tells you when a piece cannot be laid there: it
would turn too sharply, or run against a one-way piece.</p>
<p>Once a piece is down, the arrow keys carry on from the last piece you laid:</p>
<table>
<tr><td><kbd>Up</kbd> (<kbd>Keypad 8</kbd>)</td><td>Extend straight ahead.</td></tr>
<tr><td><kbd>Left</kbd> (<kbd>Keypad 4</kbd>)</td><td>Extend with a left turn.</td></tr>
<tr><td><kbd>Right</kbd> (<kbd>Keypad 6</kbd>)</td><td>Extend with a right turn.</td></tr>
<tr><td><kbd>Down</kbd> (<kbd>Keypad 2</kbd>)</td><td>Back track: remove the last piece.</td></tr>
<tr><td><kbd>X</kbd></td><td>Clear the tile under the mouse: its trees, rocks and track.</td></tr>
</table>
<p>A piece is one-way until a piece in the opposite direction joins the same tiles. Where
lines meet, junctions form by themselves, and signals split the network into blocks so
that only one train is in a block at a time.</p>
<p class="tip">Build loops. A train that can go round and come back never has to find a way
to turn.</p>

<h2>Depots and trains</h2>
<p>Trains start out from train depots. Click a depot to open its panel: it lists the depot's
trains, and the NEW TRAIN button buys another one. Connect the depot's track to your network
so that its trains can leave.</p>
<table>
<tr><td><kbd>D</kbd> / <kbd>Shift</kbd>+<kbd>D</kbd></td><td>Fly to the next / previous
depot.</td></tr>
<tr><td><kbd>S</kbd> / <kbd>Shift</kbd>+<kbd>S</kbd></td><td>Fly to the next / previous
station.</td></tr>
<tr><td><kbd>T</kbd> / <kbd>Shift</kbd>+<kbd>T</kbd></td><td>Fly to the next / previous
train.</td></tr>
<tr><td><kbd>F</kbd></td><td>Follow the selected train with the camera (again to stop).</td></tr>
<tr><td><kbd>0</kbd></td><td>Clear the selection.</td></tr>
</table>

<h2>Routes and cargo</h2>
<p>Click a train to open its panel. Press ADD, then click a station on the globe: it becomes
the next stop. SET on a stop lets you pick another station for it, X removes it, and CLR clears
the whole route. A parked train with at least two stops shows DEPART: press it to send the
train on its way.</p>
<p>Every industry wants some goods and makes others: the coal mine, the iron mine and the
copper mine dig ore, the sawmill cuts lumber, the smelter turns ore and coal into metal, the
farm grows grain and the bakery bakes it into food, and the warehouse turns lumber and metal
into goods. Towns eat the food and buy the goods, and send passengers of their own. A station's panel shows what it
accepts, what it produces and how much is waiting.</p>
<p>Trains learn as they go: cargo is loaded only for a stop further along the route that
accepts it, so a route should visit a producer before the industry or town that wants its
product. Production and service (the share of industries that are running) are your two
scores.</p>

<h2>Rockets and the moon</h2>
<p>The spaceport holds a rocket on its launch tower. Give a train a route that runs through
the spaceport: it climbs the tower into the rocket, which flies it to the moon base and lands
it there. On the moon the quarry digs moon rock, and the moon lab turns moon rock and food
into moon crystals; the rocket carries crystals home, where the university studies them.
A rocket leaves a trail across the sky that fades after a while.</p>

<h2>Time, windows and the rest</h2>
<table>
<tr><td><kbd>Tab</kbd> (hold)</td><td>Fast forward, six times as fast.</td></tr>
<tr><td><kbd>Shift</kbd>+<kbd>Tab</kbd> (hold)</td><td>Slow motion.</td></tr>
<tr><td><kbd>F1</kbd></td><td>Show or hide the help on screen.</td></tr>
<tr><td><kbd>F10</kbd></td><td>Options: sound, music, picture.</td></tr>
<tr><td><kbd>`</kbd></td><td>The console with the game's log.</td></tr>
<tr><td><kbd>F11</kbd>, <kbd>Alt</kbd>+<kbd>Return</kbd></td><td>Full screen or window.</td></tr>
<tr><td><kbd>Escape</kbd></td><td>Back to the main menu; RESUME continues.</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>Q</kbd></td><td>Quit. The game is saved and resumes next
time.</td></tr>
</table>
<p>Your game, settings, records and the log live in the game's own folder:
<code>~/.local/share/quellmoor</code> (or <code>$XDG_DATA_HOME/quellmoor</code>). CUSTOMIZE and
NEW GAME in the main menu start a fresh planet and delete the saved one.</p>
</body>
</html>
)";

// The head is turned into a std::string first because two plain character pointers cannot be
// added. Both constants are read up to their terminating zero, so a zero byte inside the text
// would cut the page short. Each call builds a fresh string that the caller owns.
std::string GenGuidePage() { return std::string(c_guideHead) + c_guideBody; }

// Calling it again aims at the same path, as the name is fixed. The result does not tell whether
// the directory or the file was the step that failed.
bool GenGuide(const std::string& outDir) {
  // The slash is added here, so outDir is expected without one at its end: "data" gives
  // "data/guide", and the page becomes "data/guide/guide.html". An empty outDir would give
  // "/guide", a path at the root of the file system, so callers must pass a real directory, with
  // "." for the current one.
  const std::string dir = outDir + "/guide";
  // Held in a local so that the pointer and the length passed below describe the same buffer,
  // which stays alive until the write returns.
  const std::string page = GenGuidePage();
  // The order matters: the file goes inside the directory, and && skips the write when the
  // directory step reports false. The size counts bytes without the string's terminating zero, so
  // the file ends with the newline after the closing html tag.
  return GenMakeDir(dir) && GenWriteFile(dir + "/guide.html", page.data(), page.size());
}
