/*
 * Checks the clothes page that the demo world writes and that vestra-server serves. SetUp builds a
 * 60-file world and reads its clothes.json catalogue. The tests compare the catalogue's swaps with
 * request.json and the PACKHASH index, decode every outfit picture with cairo, and fetch the page
 * files from a server started on a free port. A root without the page is also tested: it gets the
 * built-in copy, and files the host writes there take precedence.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// These are the page files the demo world installs and the server builds in, with paths relative
// to Clothes/.
constexpr const char* kPageFiles[] = {"ClothesChange.aspx", "clothes.css", "clothes.js"};

// A parse failure is reported, and the value that was read is still returned.
Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, value)) << text;
  return value;
}

std::set<std::string> IndexedPacks(const std::string& path) {
  const std::string text = ReadBytes(path);
  // The regex captures the FileNAME attribute of each P element in the index.
  const std::regex element(R"re(<P FileNAME="([^"]*)")re");
  std::set<std::string> packs;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), element);
       it != std::sregex_iterator(); ++it) {
    packs.insert((*it)[1]);
  }
  return packs;
}

// pack, costume id, race, gender, outfit replaced, outfit shown.
using Swap = std::tuple<std::string, int, std::string, std::string, std::string, std::string>;

// The RGB of a pixel of a PNG, or -1 when the bytes are not a PNG cairo can read.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  // Pixels are stored row by row, and there is no bounds check.
  uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// This is cairo's read callback. It hands out exactly the requested number of bytes and consumes
// them from the view. A short remainder is a read error.
cairo_status_t ReadFromText(void* closure, unsigned char* data, unsigned int length) {
  auto* text = static_cast<std::string_view*>(closure);
  if (text->size() < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(text->data(), length, data);
  text->remove_prefix(length);
  return CAIRO_STATUS_SUCCESS;
}

Picture DecodePng(const std::string& bytes) {
  std::string_view rest = bytes;
  // The view is passed by pointer so that successive callbacks advance through the bytes.
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadFromText, &rest);
  Picture picture;
  // On failure cairo returns an error surface. The picture then stays empty with size 0, and the
  // surface is still destroyed.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        // Rows start every stride bytes, which can exceed width × 4. The mask keeps the low 24
        // bits of each 32-bit pixel.
        picture.pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] &
                                 0xFFFFFF);
      }
    }
  }
  cairo_surface_destroy(surface);
  return picture;
}

class PageCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto run = RunProgram({VESTRA_DEMO_WORLD_PROGRAM, "--files", "60", world_});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The catalogue is read once per test, before any test body runs.
    catalogue_ = ParseJson(ReadBytes(page_ + "clothes.json"));
  }

  // vestra-server on a free loopback port serving root; the client talks to it.
  httplib::Client Serve(const std::string& root) {
    // Port 0 lets the server choose a port, and its first output line is read as the port number.
    EXPECT_TRUE(server_.Start({VESTRA_SERVER_PROGRAM, "--root", root, "--port", "0"},
                              folder_ / "server.log"));
    const auto port = server_.ReadLine(10000);
    EXPECT_TRUE(port.has_value()) << ReadBytes(folder_ / "server.log");
    // Without a port, the client targets port 1, so later requests fail instead of the setup
    // crashing.
    return httplib::Client("127.0.0.1", port ? std::stoi(*port) : 1);
  }

  std::map<std::string, Json::Value> Outfits() const {
    std::map<std::string, Json::Value> outfits;
    for (const auto& outfit : catalogue_["outfits"]) {
      // The map drops duplicate ids, so each duplicate is reported here.
      EXPECT_TRUE(outfits.emplace(outfit["id"].asString(), outfit).second)
          << "outfit id used twice: " << outfit["id"].asString();
    }
    return outfits;
  }

  TempFolder folder_;
  // These members are initialised in declaration order: folder_, then world_, then page_, each
  // built from the one before.
  std::string world_ = folder_ / "world/";
  std::string page_ = world_ + "server/Clothes/";
  Json::Value catalogue_;
  ChildProcess server_;
};

TEST_F(PageCatalogueTest, CatalogueOffersExactlyTheSwapsOfThePacks) {
  const auto outfits = Outfits();
  ASSERT_TRUE(catalogue_["swaps"].isArray());
  std::set<Swap> offered;
  std::set<std::string> usedOutfits;
  for (const auto& swap : catalogue_["swaps"]) {
    SCOPED_TRACE(swap.toStyledString());
    // Both ends of every swap must name outfits listed in the catalogue.
    ASSERT_TRUE(outfits.count(swap["from"].asString()) && outfits.count(swap["to"].asString()));
    const Json::Value& from = outfits.at(swap["from"].asString());
    const Json::Value& to = outfits.at(swap["to"].asString());
    // A swap stays on one body: the engine keys swaps by race and gender.
    EXPECT_EQ(from["race"], to["race"]);
    EXPECT_EQ(from["gender"], to["gender"]);
    EXPECT_NE(from["name"], to["name"]);
    ASSERT_TRUE(swap["clothesId"].isInt());
    offered.insert({swap["pack"].asString(), swap["clothesId"].asInt(), from["race"].asString(),
                    from["gender"].asString(), from["name"].asString(), to["name"].asString()});
    usedOutfits.insert(swap["from"].asString());
    usedOutfits.insert(swap["to"].asString());
  }
  // The same swaps as the request the demo world writes for the packs, field for field.
  std::set<Swap> requested;
  std::set<std::string> requestedPacks;
  for (const auto& swap : ParseJson(ReadBytes(world_ + "request.json"))) {
    requested.insert({swap["ModuleFileName"].asString(), swap["ClothesInfoId"].asInt(),
                      swap["Race"].asString(), swap["Gender"].asString(),
                      swap["FormClothesName"].asString(), swap["ToClothesName"].asString()});
    requestedPacks.insert(swap["ModuleFileName"].asString());
  }
  // Set equality means no request is missing from the catalogue and nothing extra is offered.
  EXPECT_EQ(offered, requested);
  // The requested packs must be exactly the packs named in the served index.
  EXPECT_EQ(requestedPacks, IndexedPacks(world_ + "server/PACKHASH"));
  // The set removes duplicates, so a size mismatch shows a swap listed twice.
  EXPECT_EQ(offered.size(), catalogue_["swaps"].size()) << "a swap is offered twice";
  // No outfit without a swap, and the body choices are exactly the races and genders worn.
  std::set<std::string> races;
  std::set<std::string> genders;
  for (const auto& [id, outfit] : outfits) {
    // Every outfit must take part in at least one swap.
    EXPECT_TRUE(usedOutfits.count(id)) << id;
    races.insert(outfit["race"].asString());
    genders.insert(outfit["gender"].asString());
  }
  std::set<std::string> listedRaces;
  std::set<std::string> listedGenders;
  for (const auto& race : catalogue_["races"]) listedRaces.insert(race.asString());
  for (const auto& gender : catalogue_["genders"]) listedGenders.insert(gender.asString());
  EXPECT_EQ(listedRaces, races);
  EXPECT_EQ(listedGenders, genders);
  // The demo world's bodies use exactly two race names and two gender names.
  EXPECT_EQ(listedRaces, (std::set<std::string>{"人族", "灵族"}));
  EXPECT_EQ(listedGenders, (std::set<std::string>{"男", "女"}));
}

TEST_F(PageCatalogueTest, EveryOutfitHasItsOwnDrawnPicture) {
  std::map<std::string, std::string> seen;
  for (const auto& [id, outfit] : Outfits()) {
    SCOPED_TRACE(id);
    const std::string relative = outfit["picture"].asString();
    ASSERT_FALSE(relative.empty());
    ASSERT_TRUE(fs::is_regular_file(page_ + relative));
    const std::string bytes = ReadBytes(page_ + relative);
    const Picture picture = DecodePng(bytes);
    ASSERT_GE(picture.width, 64);
    ASSERT_GE(picture.height, 64);
    // A figure on a backdrop: the middle (the robe) is not the colour of the corner, and the
    // picture has many colours, not a flat fill.
    EXPECT_NE(picture.At(picture.width / 2, picture.height * 3 / 4), picture.At(1, 1));
    std::set<uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
    EXPECT_GT(colours.size(), 50u);
    // The map is keyed by picture bytes, so a second outfit with an identical file is caught.
    const auto [other, added] = seen.emplace(bytes, id);
    EXPECT_TRUE(added) << "same picture as " << other->second;
  }
  // This also catches duplicate outfit ids that Outfits() collapsed into one entry.
  EXPECT_EQ(seen.size(), catalogue_["outfits"].size());
}

TEST_F(PageCatalogueTest, ServerServesThePageCatalogueAndPicturesAsWritten) {
  auto client = Serve(world_ + "server");
  struct Served {
    std::string path;
    std::string contentType;
  };
  std::vector<Served> files = {{"ClothesChange.aspx", "text/html"},
                               {"clothes.css", "text/css"},
                               {"clothes.js", "text/javascript"},
                               {"clothes.json", "application/json"}};
  for (const auto& outfit : catalogue_["outfits"]) {
    files.push_back({outfit["picture"].asString(), "image/png"});
  }
  ASSERT_GT(files.size(), 4u);
  for (const Served& file : files) {
    SCOPED_TRACE(file.path);
    const auto response = client.Get("/Clothes/" + file.path);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    // rfind at position 0 acts as a starts-with test, so a suffix such as a charset parameter
    // still passes.
    EXPECT_EQ(response->get_header_value("Content-Type").rfind(file.contentType, 0), 0u)
        << response->get_header_value("Content-Type");
    EXPECT_EQ(response->body, ReadBytes(page_ + file.path));
    EXPECT_FALSE(response->get_header_value("Last-Modified").empty());
  }
  // The page reaches its style sheet, script and catalogue by relative address, so a host that
  // serves the folder elsewhere keeps them together.
  const std::string page = ReadBytes(page_ + "ClothesChange.aspx");
  EXPECT_NE(page.find("href=\"clothes.css\""), std::string::npos);
  EXPECT_NE(page.find("src=\"clothes.js\""), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
}

TEST_F(PageCatalogueTest, DemoWorldInstallsThePageOfThisSourceTree) {
  for (const char* name : kPageFiles) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadBytes(page_ + name), ReadBytes(std::string(VESTRA_PAGE_SOURCE_DIR) + name));
  }
}

TEST_F(PageCatalogueTest, ARootWithoutThePageGetsTheBuiltInOneAndAHostsOwnFilesWin) {
  // An empty root holds no Clothes folder, so the server must fall back to its built-in page.
  const std::string root = folder_ / "bare/";
  fs::create_directories(root);
  auto client = Serve(root);
  for (const char* name : kPageFiles) {
    SCOPED_TRACE(name);
    const auto response = client.Get(std::string("/Clothes/") + name);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, ReadBytes(std::string(VESTRA_PAGE_SOURCE_DIR) + name));
  }
  // No catalogue is built in: the page then says it could not load one.
  const auto missing = client.Get("/Clothes/clothes.json");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  const std::string ownCatalogue =
      R"({"races": ["人族"], "genders": ["男"], "outfits": [], "swaps": []})";
  WriteBytes(root + "Clothes/clothes.json", ownCatalogue);
  WriteBytes(root + "Clothes/clothes.css", "body { color: black; }");
  // The files were written after the server started, so it picks up a host's own files without a
  // restart.
  for (const auto& [path, bytes] :
       {std::pair<std::string, std::string>{"clothes.json", ownCatalogue},
        {"clothes.css", "body { color: black; }"}}) {
    const auto response = client.Get("/Clothes/" + path);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, bytes);
  }
}

}  // namespace
