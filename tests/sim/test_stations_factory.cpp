#include <gtest/gtest.h>

#include "stations_fixture.h"
#include "tests/engine/log_capture.h"

namespace {

using Strings = std::vector<std::string>;
const std::string news = "newsflash prio=1 life=30 repeat=0 text=";

struct FactoryTest : StationsTest {};

// One round of a served producer from a given stock: what it adds and whether the same round
// stops it for lack of storage.
TEST_F(FactoryTest, RawProductionSlowsAsTheStoreFillsAndStopsAtItsLimit) {
  struct Row {
    int32_t stock, after;
    bool full;
  } rows[] = {{0, 6, false}, {500, 504, false}, {999, 1001, true}, {1000, 1000, true}};
  for (const Row& r : rows) {
    st.m_cnt = 0;
    int32_t mine = Put(SK_COALMINE);
    st.m_inventory[mine][PR_COAL] = r.stock;
    Events();
    Round();
    EXPECT_EQ(st.m_inventory[mine][PR_COAL], r.after) << r.stock;
    EXPECT_EQ(SA_TEST(st.m_attrib[mine], SA_OUTPUTFULL), r.full) << r.stock;
    Strings ev = Events();
    bool storage = false;
    for (const std::string& e : ev) {
      storage = storage || e == news + "CoalMine-00_stopped_production_due_to_lack_of_storage.";
    }
    EXPECT_EQ(storage, r.full) << r.stock;
  }
  // Everything raw production added reached the statistics of the period.
  EXPECT_EQ(ss->m_economy.m_production[PR_COAL], 6u + 4u + 2u);
}

TEST_F(FactoryTest, ConvertersFollowTheirRecipes) {
  int32_t smelter = Put(SK_SMELTER);
  st.m_inventory[smelter][PR_COAL] = 100;
  st.m_inventory[smelter][PR_IRONORE] = 100;
  int32_t warehouse = Put(SK_WAREHOUSE);
  st.m_inventory[warehouse][PR_LUMBER] = 1000;
  int32_t bakery = Put(SK_BAKERY);
  st.m_inventory[bakery][PR_GRAIN] = 3;
  Round();
  // round(14 x 0.325) = 5 from coal and iron ore; the copper conversion finds no ore.
  EXPECT_EQ(st.m_inventory[smelter][PR_COAL], 95);
  EXPECT_EQ(st.m_inventory[smelter][PR_IRONORE], 95);
  EXPECT_EQ(st.m_inventory[smelter][PR_METAL], 5);
  EXPECT_EQ(st.m_inventory[warehouse][PR_LUMBER], 984);
  EXPECT_EQ(st.m_inventory[warehouse][PR_GOODS], 16);
  // round(6 x 0.25225) = 2 leaves one grain.
  EXPECT_EQ(st.m_inventory[bakery][PR_FOOD], 2);
  EXPECT_EQ(st.m_inventory[bakery][PR_GRAIN], 1);
  EXPECT_EQ(Events(),
            (Strings{"newsflash prio=2 life=30 repeat=0 text=Smelter-00_started_production.",
                     "newsflash prio=2 life=30 repeat=0 text=Warehouse-01_started_production.",
                     "newsflash prio=2 life=30 repeat=0 text=Bakery-02_started_production."}));
  EXPECT_EQ(ss->m_economy.m_production[PR_METAL], 5u);
  EXPECT_EQ(ss->m_economy.m_production[PR_GOODS], 16u);
}

TEST_F(FactoryTest, AFullOutputStopsAConverterUntilTrainsTakeItDown) {
  int32_t bakery = Put(SK_BAKERY);
  st.m_inventory[bakery][PR_GRAIN] = 500;
  st.m_inventory[bakery][PR_FOOD] = 1000;
  Round();  // the flag is set after this round's conversion, round(6 x 0.25) = 2
  EXPECT_TRUE(SA_TEST(st.m_attrib[bakery], SA_OUTPUTFULL));
  EXPECT_EQ(st.m_inventory[bakery][PR_GRAIN], 498);
  Round();
  EXPECT_EQ(st.m_inventory[bakery][PR_GRAIN], 498);
  EXPECT_EQ(st.m_inventory[bakery][PR_FOOD], 1002);
  st.m_inventory[bakery][PR_FOOD] = 999;
  Round();  // the flag goes at the end of this round, production comes back with the next
  EXPECT_FALSE(SA_TEST(st.m_attrib[bakery], SA_OUTPUTFULL));
  Round();
  EXPECT_LT(st.m_inventory[bakery][PR_GRAIN], 498);

  // An input over the limit is told once with its product; its bit is the product's place
  // among the station's accepted ones (Food 0, Moon-Rock 1).
  int32_t lab = Put(SK_MOONLAB);
  st.m_inventory[lab][PR_MOONROCK] = 1200;
  Events();
  Round();
  Round();
  EXPECT_EQ(st.m_attrib[lab] & (SA_INPUTFULL * 3), SA_INPUTFULL << 1);
  EXPECT_EQ(Events(), (Strings{news + "MoonLab-01_stopped_production_to_lack_of_Food.",
                               news + "MoonLab-01_stopped_accepting_Moon-Rock."}));
}

// Lack of input is news once per episode, in the two exact forms, with the missing word.
TEST_F(FactoryTest, LackOfInputIsToldOncePerEpisode) {
  int32_t smelter = Put(SK_SMELTER);
  int32_t bakery = Put(SK_BAKERY);
  int32_t lab = Put(SK_MOONLAB);
  int32_t port = Put(SK_SPACEPORT);
  st.m_inventory[smelter][PR_COAL] = 10;
  st.m_inventory[lab][PR_FOOD] = 5;
  st.m_attrib[smelter] |= SA_STARTED;
  st.m_attrib[bakery] |= SA_STARTED;
  st.m_attrib[lab] |= SA_STARTED;
  st.m_attrib[port] |= SA_STARTED;
  const Strings first = {news + "Smelter-00_stopped_production_due_to_lack_of_ore.",
                         news + "Bakery-01_stopped_production_to_lack_of_Grain.",
                         news + "MoonLab-02_stopped_production_to_lack_of_Moon-Rock.",
                         news + "Spaceport-03_stopped_production_to_lack_of_Food."};
  Round();
  EXPECT_EQ(Events(), first);
  Round();
  EXPECT_EQ(Events(), Strings{});
  // Ore arrives: the episode ends and the smelter converts; then the coal is gone, told anew.
  st.m_inventory[smelter][PR_COPPERORE] = 5;
  Round();
  EXPECT_FALSE(SA_TEST(st.m_attrib[smelter], SA_LACKINPUT));
  EXPECT_EQ(st.m_inventory[smelter][PR_METAL], 4);  // round(14 x 0.25375)
  EXPECT_EQ(st.m_inventory[smelter][PR_COAL], 6);
  st.m_inventory[smelter][PR_COAL] = 0;
  Events();
  Round();
  EXPECT_EQ(Events(), Strings{news + "Smelter-00_stopped_production_due_to_lack_of_coal."});
}

TEST_F(FactoryTest, TheUniversityStudiesUpTo45CrystalsPerRound) {
  int32_t uni = Put(SK_UNIVERSITY);
  Round();
  EXPECT_EQ(Events(), Strings{});
  st.m_inventory[uni][PR_MOONCRYSTAL] = 30;
  Round();
  EXPECT_EQ(Events(), (Strings{"intstat name=s_crystals delta=30",
                               news + "University-00_started_the_study_on_moon_crystals."}));
  st.m_inventory[uni][PR_MOONCRYSTAL] = 100;
  Round();
  EXPECT_EQ(st.m_inventory[uni][PR_MOONCRYSTAL], 55);
  EXPECT_EQ(Events(), Strings{"intstat name=s_crystals delta=45"});
  for (uint32_t p : ss->m_economy.m_production) EXPECT_EQ(p, 0u);
}

TEST_F(FactoryTest, DeliveredCargoHasNoLimitButMustBeAccepted) {
  int32_t city = Put(SK_CITY);
  st.m_inventory[city][PR_FOOD] = 990;
  EXPECT_EQ(st.AcceptCargo(city, PR_FOOD, 200), 200);
  EXPECT_EQ(st.m_inventory[city][PR_FOOD], 1190);
  LogCapture log;
  EXPECT_EQ(st.AcceptCargo(city, PR_COAL, 50), 0);
  EXPECT_TRUE(log.Saw("Station 0 (City-00) does not accept source product 2 (Coal)"));
  EXPECT_EQ(st.AcceptCargo(city, -1, 50), 0);
  EXPECT_EQ(st.AcceptCargo(7, PR_FOOD, 50), 0);
  EXPECT_EQ(st.m_inventory[city][PR_COAL], 0);
}

}  // namespace
