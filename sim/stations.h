// Stations: the stations and industries of one World, at most 40. Every station stands on one
// tile; trains that stop there unload what they carry for it and load its product for the
// other stops of their route that take that product. The table holds each station's kind,
// its recipe masks, its stock, the connections trains have taught it and its status bits,
// and runs every station's production once every 256 steps.
//
// The table, the periodic update and the saved record are stations.cpp; loading and unloading
// trains and the connections they teach are stations_trade.cpp; the industries' production
// rules and the taking of delivered cargo are stations_factory.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/matrix44.h"

struct World;

constexpr int NUMPRODUCTS = 11;
constexpr int NUMSTATIONKINDS = 14;
constexpr int MAXSTATIONS = 40;
constexpr int MAXCONNECTIONS = 70;
constexpr int MAXFEEDS = 14;
constexpr int MAXPLATFORMS = 4;
constexpr int32_t STOCKLIMIT = 1000;
constexpr uint32_t STATIONS_UPDATE_PERIOD = 256;  // steps between production rounds
constexpr size_t STATIONS_RECORD_BYTES_PER_STATION = 1236;

enum Product : int32_t {
  PR_PASSENGERS = 0,
  PR_LUMBER = 1,
  PR_COAL = 2,
  PR_IRONORE = 3,
  PR_COPPERORE = 4,
  PR_METAL = 5,
  PR_GRAIN = 6,
  PR_FOOD = 7,
  PR_GOODS = 8,
  PR_MOONROCK = 9,
  PR_MOONCRYSTAL = 10,
};

enum StationKind : int32_t {
  SK_CITY = 0,
  SK_SAWMILL = 1,
  SK_COALMINE = 2,
  SK_IRONMINE = 3,
  SK_COPPERMINE = 4,
  SK_SMELTER = 5,
  SK_FARM = 6,
  SK_BAKERY = 7,
  SK_WAREHOUSE = 8,
  SK_SPACEPORT = 9,
  SK_MOONBASE = 10,
  SK_QUARRY = 11,
  SK_MOONLAB = 12,
  SK_UNIVERSITY = 13,
};

extern const char* const productNames[NUMPRODUCTS];
extern const char* const stationKindNames[NUMSTATIONKINDS];
extern const char* const stationModelNames[NUMSTATIONKINDS];  // building placed on the tile
extern const uint32_t kindSources[NUMSTATIONKINDS];  // accepted products, bit p per product
extern const uint32_t kindOutputs[NUMSTATIONKINDS];  // produced products

// Status bits of m_attrib above the kind bit (1 << kind).
constexpr uint32_t SA_KINDMASK = 0x3FFF;
constexpr uint32_t SA_DELETED = 0x10000;
constexpr uint32_t SA_LACKINPUT = 0x20000;
constexpr uint32_t SA_INPUTFULL = 0x40000;  // << k for the k-th accepted product (k 0..2)
constexpr uint32_t SA_OUTPUTFULL = 0x200000;
constexpr uint32_t SA_SERVED = 0x400000;   // a train has loaded here at least once
constexpr uint32_t SA_STARTED = 0x800000;  // production has started
#define SA_TEST(attrib, bit) (((attrib) & (bit)) != 0)

// One record of a station's connection list: train `train` has carried this station's
// product towards `station` and took `traveltime` seconds since it last stood there.
struct StationConnection {
  int32_t train;
  int32_t station;
  float traveltime;  // > 0
};
static_assert(sizeof(StationConnection) == 12, "a saved connection is 12 bytes");

constexpr int STATIONS_INFO_LINES = 32;

struct Stations {
  World* world;      // Globe, Rails, Trains, cover, bubbles, events and the solar system's economy
  int32_t m_cnt;     // slots in use; deleted slots may lie below it
  uint32_t m_ticks;  // one per step
  FixedString m_name[MAXSTATIONS];  // "%s-%02d": kind name, slot number
  uint32_t m_attrib[MAXSTATIONS];
  uint32_t m_source[MAXSTATIONS];  // accepted products
  uint32_t m_output[MAXSTATIONS];  // produced products
  int32_t m_loc[MAXSTATIONS];      // the station's tile
  StationConnection m_connections[MAXSTATIONS][MAXCONNECTIONS];
  int32_t m_numconnections[MAXSTATIONS];
  int32_t m_platform[MAXSTATIONS][MAXPLATFORMS];  // never set; saved as they stand
  int32_t m_feeds[MAXSTATIONS][MAXFEEDS];         // never set (-1); saved as they stand
  int32_t m_numfeeds[MAXSTATIONS];
  int32_t m_inventory[MAXSTATIONS][NUMPRODUCTS];  // stock per product
  int32_t m_service;  // percentage of counted stations that have started; not saved

  explicit Stations(World* w);
  ~Stations();
  Stations(const Stations&) = delete;
  Stations& operator=(const Stations&) = delete;

  // -- The table (stations.cpp). Station numbers are i32 slots; -1 means none or failure.
  int32_t AddStation(int32_t kind, int32_t tile);
  int32_t AddSpaceport(int32_t fr, int32_t tile, int32_t to);  // fr and to are not used
  bool RemoveStation(int32_t tile);
  int32_t RemoveConnectionsTo(int32_t station);  // records removed in all lists
  int32_t FindByTile(int32_t tile) const;
  bool IsStation(int32_t nr) const { return nr >= 0 && nr < m_cnt; }
  bool IsLive(int32_t nr) const { return IsStation(nr) && !SA_TEST(m_attrib[nr], SA_DELETED); }
  // The tile a train stops at for station nr: live or demolished (a demolished top slot lies
  // above m_cnt but keeps its data); -1 for a slot never used.
  int32_t StopTile(int32_t nr) const;
  bool IsTrainAt(int32_t train, int32_t station) const;
  Vec3 GetPosition(int32_t station) const;          // the tile centre; the origin for a bad number
  int32_t GetOutputProduct(int32_t station) const;  // -1 for none or a bad number
  int32_t GetProducts(int32_t station, int32_t* products, int32_t max) const;
  bool AcceptsProduct(int32_t station, int32_t p) const;
  int32_t LoadTrain(int32_t station, int32_t train);    // units loaded
  int32_t UnloadTrain(int32_t station, int32_t train);  // deliveries, -1 on a full list
  void Consume(int32_t station, int32_t p);
  void Update();  // once per step
  // Text of the station panel: points into static lines that the next call overwrites.
  int32_t GetInfoLines(int32_t station, const char** name,
                       const char* lines[STATIONS_INFO_LINES]) const;
  // The saved record; the bytes moved. A refused read returns 0 and leaves an empty table.
  size_t Serialize(FileHandle file, bool writing);

  // -- Industries (stations_factory.cpp).
  int32_t Produce(int32_t nr);
  int32_t ProduceRaw(int32_t nr, int32_t p, int32_t rate);
  int32_t ProduceFromOne(int32_t nr, int32_t in, int32_t out, int32_t rate);
  int32_t ProduceFromTwo(int32_t nr, int32_t a, int32_t b, int32_t out, int32_t rate);
  void AnnounceProductionStart(int32_t nr);
  void CheckStorage(int32_t nr);
  int32_t AcceptCargo(int32_t nr, int32_t p, int32_t units);

 private:
  void Reset();
  int32_t SlotFill(int32_t kind, int32_t tile);
  void TileMarkStation(int32_t tile);
  void BubbleAdd(int32_t nr, int code, int32_t amount);
  int32_t ConnectionsLearn(int32_t nr, int32_t train);
  void LackOfInput(int32_t nr, const char* word, bool dueTo);
  int32_t Study(int32_t nr);
  void SendEvent(const char* text) const;
};

// The service percentage of started among counted stations, rounded half away from zero in
// single precision; 0 when nothing is counted.
int32_t StationsServicePercent(int32_t started, int32_t waiting);
