// The components of one World as the planet modules reach one another. The World owns the
// components and fills this directory once when it is built; every component keeps a pointer
// to it as its back pointer to the World. Tests and tools fill one for components of their own.
#pragma once

struct Globe;
struct Items;
struct Trees;
struct Rocks;
struct Minerals;
struct Buildings;
struct Cities;

struct WorldParts {
  Globe* globe = nullptr;
  Items* items = nullptr;
  Trees* trees = nullptr;
  Rocks* rocks = nullptr;
  Minerals* minerals = nullptr;
  Buildings* buildings = nullptr;
  Cities* cities = nullptr;
  const char* name = "";  // the World's name, for messages; points into the World's own record

  // Raising a tile moves the end frames of the track around it. The rails install this (with
  // `owner` handed back to them); it stays null for a world without rails, which has no track
  // whose frames could move.
  void (*tileRaised)(void* owner, int tile) = nullptr;
  void* owner = nullptr;
};
