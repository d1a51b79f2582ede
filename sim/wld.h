// World: one globe with everything on it. The World owns its components as plain records
// inside itself (one heap block per world), builds them in field order, destroys them in
// reverse, advances them in fixed steps, forwards their events to the simulation's outgoing
// packet and is their part of the saved game.
//
// Construction follows the field order below: globe, items, trees, rocks, rails, trains,
// billows, stations, depots, cities, minerals, buildings, text bubbles. Each step updates the
// items, trains, billows and stations, then the rails (after the trains moved); the text
// bubbles age once per frame. The saved record has its own fixed order: buildings, items,
// globe, rocks, rails, trains, billows, stations, depots, cities, trees, minerals.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/matrix44.h"
#include "planet/buildings.h"
#include "planet/cities.h"
#include "planet/globe.h"
#include "planet/items.h"
#include "planet/minerals.h"
#include "planet/rocks.h"
#include "planet/trees.h"
#include "planet/worldparts.h"
#include "sim/billows.h"
#include "sim/depots.h"
#include "sim/rails.h"
#include "sim/stations.h"
#include "sim/textbubbles.h"
#include "sim/trains.h"

struct Packet;
struct SolarSystem;

constexpr int32_t WORLD_VERSION = 104;
constexpr int32_t WORLD_PLANET = 0;  // world index of the planet: the "globe" of commands
constexpr int32_t WORLD_MOON = 1;
constexpr int32_t WORLD_MAXINDEX = 2;
constexpr size_t WORLD_HEADER_BYTES = 336;  // magic, version, name, age, placement
constexpr float WORLD_MOON_SCALE = 0.5f;    // the moon's placement scale; the planet's is 1
// What a saved World header may hold: an age of at most some 30,000 years of play, and a
// placement no farther from the solar system's centre than this (the moon hangs at 4.5).
constexpr double WORLD_AGE_MOST = 1e12;
constexpr float WORLD_PLACEMENT_REACH = 100.0f;

struct World {
  int32_t m_version;
  int32_t m_index;
  FixedString m_name;  // "plntx" or "moonx"
  double m_age;        // simulated seconds since generation
  Matrix44 m_trf;      // placement in the solar system (the moon: scale 0.5 at (4.5, 0, 0))
  SolarSystem* m_solarsystem;
  // The directory through which the planet components reach one another; filled once.
  WorldParts m_parts;
  Globe m_globe;
  Items m_items;
  Trees m_trees;
  Rocks m_rocks;
  Rails m_rails;  // installs the globe's tile-raise hook in m_parts
  Trains m_trains;  // installs the rails' train places
  Billows m_billows;
  Stations m_stations;  // serves the trains' stops through their links
  Depots m_depots;
  Cities m_cities;
  Minerals m_minerals;
  Buildings m_buildings;
  TextBubbles m_textbubbles;
  Packet* m_eventqueue;  // the simulation's outgoing packet once linked; not owned

  World(int32_t index, const char* name, SolarSystem* solarsystem);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  void Update(int32_t steps, float dt);  // steps ticks of dt seconds
  void SendEvent(const char* text);      // dropped, with an error line, until linked
  // Removes what stands on a tile: with all false only the first kind found (station, depot,
  // city, then the track pieces, which count one each). Returns how many things went; 0 for
  // a tile off the globe.
  int32_t ClearTile(int32_t tile, bool all);
  int32_t LoadTopology(const char* path);  // the globe's loader: m_sz, or -1
  int32_t LoadTopologyFrom(const uint8_t* bytes, size_t size, const char* path);
  // Writes or reads the World record; returns the bytes moved. A read returns 0 when the
  // header or any component's record is refused or cut short.
  size_t Serialize(FileHandle file, bool writing);

  // -- Generation (wld_generate.cpp, wld_spaceport.cpp): a new world's cover and placements
  // from its seed, after its topology and tile frames are set. Every random choice comes from
  // the generation's own generator, reseeded per world; a placement that finds no place after
  // many draws logs one "ERR Failed to place ..." line and generation goes on.
  void GeneratePlanet(int32_t seed);
  void GenerateMoon(int32_t seed);
  void RegenerateRocks(int32_t seed);  // the tutorial planet: rocks only
  void PlaceFarms(int32_t n);
  void PlaceSawmills(int32_t treeType, int32_t n);
  void PlaceMines(int32_t mineral, int32_t kind, int32_t n);
  void PlaceTerminals(int32_t n);
  void PlaceQuarries(int32_t n);
  void PlaceIndustries(int32_t kind, int32_t n);
  void PlaceDepots(int32_t n);
  void PlaceLoopings(int32_t n);
  int32_t PlaceSpaceport();  // the tower tile, or -1 when no tile near the equator fits
  // Raises the piece's three tiles one step into tunnel, tower and tunnel and lays the launch
  // line through them; false, changing nothing, unless the three stand level. The caller
  // computes the tower piece's end frames.
  bool BuildLaunchTower(int32_t piece);

  bool IsTile(int32_t tile) const { return m_globe.IsTile(tile); }
  // The tile's TA_* bits; the tile must be on the globe (IsTile).
  uint64_t TileAttrib(int32_t tile) const { return m_globe.m_nodes[tile].attrib; }
};
