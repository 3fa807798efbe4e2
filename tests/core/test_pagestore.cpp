// The page store: pages held grey while every pixel is grey and RGB otherwise, packed and kept in
// files past the budget with the very pixels they had, and pins that keep a page's pixels in
// memory while other threads pack the rest.

#include "pagestore.h"
#include "resources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace inkveil {
namespace {

// Keeps the store's budget as the test found it.
class PageStoreTest : public ::testing::Test {
protected:
    void SetUp() override { FBudget = PageStoreBudget(); }
    void TearDown() override {
        SetPageStoreBudget(FBudget);
        TrimPageStore();
    }

private:
    std::uint64_t FBudget = 0;
};

// A page of the given channels whose pixels follow from the seed: half of them noise (which
// packs badly), half a flat run (which packs well).
std::unique_ptr<TPageImage> MadePage(int width, int height, int channels, unsigned seed) {
    auto page = std::make_unique<TPageImage>(width, height, channels);
    TPageEdit edit(*page);
    std::mt19937 random(seed);
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * std::size_t(channels);
    for (std::size_t k = 0; k < bytes; ++k)
        edit.Pixels()[k] = k < bytes / 2 ? std::uint8_t(random()) : std::uint8_t(seed);
    return page;
}

std::uint64_t Sum(const TPageImage& page) {
    const TPageRead pixels(page);
    std::uint64_t sum = 0;
    const std::size_t bytes =
        std::size_t(page.Width()) * std::size_t(page.Height()) * std::size_t(pixels.Channels());
    for (std::size_t k = 0; k < bytes; ++k)
        sum = sum * 31 + pixels.Pixels()[k];
    return sum;
}

TEST_F(PageStoreTest, AGreyPageTurnsRgbAndBackWithItsPixels) {
    TPageImage page(3, 2, 1);
    {
        TPageEdit edit(page);
        const std::uint8_t grey[] = {0, 10, 20, 30, 40, 255};
        std::copy(std::begin(grey), std::end(grey), edit.Pixels());
    }
    std::uint8_t rgb[9];
    TPageRead(page).RgbRow(1, rgb);
    EXPECT_EQ(std::vector<std::uint8_t>(rgb, rgb + 9),
              (std::vector<std::uint8_t>{30, 30, 30, 40, 40, 40, 255, 255, 255}));
    {
        TPageEdit edit(page);
        edit.MakeRgb();
        EXPECT_EQ(edit.Channels(), 3);
        EXPECT_EQ(edit.Row(1)[3], 40);
        EXPECT_TRUE(edit.MakeGreyIfGrey());
        EXPECT_EQ(edit.Channels(), 1);
        EXPECT_EQ(edit.Row(1)[1], 40);
        edit.MakeRgb();
        edit.Row(0)[4] = 11; // green of the second pixel
        EXPECT_FALSE(edit.MakeGreyIfGrey());
    }
    EXPECT_EQ(page.Channels(), 3);
    TPageRead(page).RgbRow(0, rgb);
    EXPECT_EQ(std::vector<std::uint8_t>(rgb, rgb + 6),
              (std::vector<std::uint8_t>{0, 0, 0, 10, 11, 10}));
}

// Past the budget pages are packed, then kept in files; each comes back with its pixels, and a
// pinned page stays where it is while the rest are packed.
TEST_F(PageStoreTest, PagesPastTheBudgetComeBackAsTheyWere) {
    std::vector<std::unique_ptr<TPageImage>> pages;
    std::vector<std::uint64_t> sums;
    for (unsigned k = 0; k < 12; ++k) {
        pages.push_back(MadePage(300 + int(k), 200, k % 2 ? 3 : 1, k));
        sums.push_back(Sum(*pages.back()));
    }
    const TPageStoreUse before = PageStoreUse();
    {
        const TPageRead pinned(*pages[5]);
        const std::uint8_t* pixels = pinned.Pixels();
        const std::uint8_t first = pixels[0];
        // One byte: everything not pinned is packed and then filed.
        SetPageStoreBudget(1);
        TrimPageStore();
        const TPageStoreUse use = PageStoreUse();
        EXPECT_GE(use.filedPages, before.filedPages + 11);
        EXPECT_EQ(pinned.Pixels(), pixels);
        EXPECT_EQ(pixels[0], first);
    }
    for (std::size_t k = 0; k < pages.size(); ++k)
        EXPECT_EQ(Sum(*pages[k]), sums[k]) << "page " << k;
    // A budget that packs in memory alone: half the pages' bytes.
    SetPageStoreBudget(12 * 300 * 200 * 2);
    for (std::size_t k = 0; k < pages.size(); ++k) {
        TPageEdit edit(*pages[k]);
        edit.Pixels()[7] ^= 0xff;
    }
    for (std::size_t k = 0; k < pages.size(); ++k) {
        TPageEdit edit(*pages[k]);
        edit.Pixels()[7] ^= 0xff;
    }
    for (std::size_t k = 0; k < pages.size(); ++k)
        EXPECT_EQ(Sum(*pages[k]), sums[k]) << "page " << k;
    pages.clear();
    EXPECT_EQ(PageStoreUse().filedPages, before.filedPages);
}

// Threads read and write pages of their own and read shared ones while a budget of a few pages
// packs and unpacks them all the time; pages are made and dropped meanwhile.
TEST_F(PageStoreTest, PinsOnManyThreadsKeepEveryPagesPixels) {
    std::vector<std::unique_ptr<TPageImage>> shared;
    std::vector<std::uint64_t> sums;
    for (unsigned k = 0; k < 6; ++k) {
        shared.push_back(MadePage(200, 150, k % 2 ? 3 : 1, 100 + k));
        sums.push_back(Sum(*shared.back()));
    }
    SetPageStoreBudget(3 * 200 * 150 * 3);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            for (int round = 0; round < 60; ++round) {
                const std::size_t k = random() % shared.size();
                if (Sum(*shared[k]) != sums[k])
                    ++wrong;
                // A page of its own, made, changed, read back and dropped.
                auto own = MadePage(120, 80, int(random() % 2) * 2 + 1, t * 1000 + unsigned(round));
                const std::uint64_t sum = Sum(*own);
                {
                    TPageEdit edit(*own);
                    edit.MakeRgb();
                }
                {
                    TPageEdit edit(*own);
                    edit.MakeGreyIfGrey();
                }
                if (own->Channels() == 1 && Sum(*own) != sum)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    for (std::size_t k = 0; k < shared.size(); ++k)
        EXPECT_EQ(Sum(*shared[k]), sums[k]) << "page " << k;
}

} // namespace
} // namespace inkveil
