// The whole path heard: the project's AdLib-layout image registered as the AdLib driver, loaded
// by the game's loader (DOS 4B03h), started by sound_initialize with a Sound Blaster for the
// digitized effects, driven by sound_command and the tick entry under the virtual clock, its
// audio captured: music 32's note sounds at its pitch and effect 76 plays its sample.
#include "card_driver_fixture.h"
#include "crt_file.h"
#include "crt_pc_fixture.h"

#include "audio.h"
#include "exe_load.h"
#include "glue_sound_loader.h"
#include "glue_sound_music.h"
#include "process_state.h"
#include "sound_channel.h"
#include "sound_loader.h"
#include "sound_music.h"
#include "sound_test_support.h"

#include <cmath>
#include <cstdio>

namespace {

using pc_test::crt_pc;

std::vector<i16> heard;
u32 heard_queued_bytes() {
    return 0;
}
void heard_queue(const i16 *samples, u32 bytes) {
    heard.insert(heard.end(), samples, samples + bytes / 2);
}
const audio_queue_ops heard_ops = {heard_queued_bytes, heard_queue};

// Upward zero crossings over a stretch of samples: the frequency in Hz.
double measured_hz(const std::vector<i16> &s, std::size_t from, std::size_t to) {
    long first = -1, last = -1, count = 0;
    for (std::size_t i = from + 1; i < to && i < s.size(); ++i) {
        if (s[i - 1] <= 0 && s[i] > 0) {
            if (first < 0) first = static_cast<long>(i);
            last = static_cast<long>(i);
            ++count;
        }
    }
    return count < 2 ? 0 : (count - 1) * 22050.0 / static_cast<double>(last - first);
}

int peak(const std::vector<i16> &s, std::size_t from, std::size_t to) {
    int p = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i) p = std::max(p, std::abs(s[i]));
    return p;
}

class AdlibAudible : public crt_pc {
  protected:
    sound_driver_record record = adlib_driver_record;
    std::string wav_path;
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;

    void SetUp() override {
        crt_pc::SetUp();
        ASSERT_EQ(exe_load_builtin_data(), 0);
        dispatch_as_found.emplace();
        dispatch_build_from(dispatch_entries, dispatch_entry_count, nullptr, 0);
        machine_reset_vectors();
        ems_boot();
        sb_dsp_reset();
        opl_reset();
        as_found.set_text(folder_set.custom, "");
        as_found.set_text(folder_set.asset, "");
        as_found.set_text(folder_set.openvast, "");
        // The program keeps 0100h-2FFFh; the driver goes above.
        cpu.ES = DOS_PSP_SEGMENT;
        cpu.BX = 0x3000 - DOS_PSP_SEGMENT;
        cpu.AX = 0x4A00;
        dos_int21();
        cpu.DS = cpu.ES = cpu.SS = DATA_SEGMENT;
        cpu.SP = pc_test::CRT_STACK_TOP;
        cpu.irq_countdown = 1 << 30;
        cpu.flags.IF = 1;
        const char pattern[] = "#SOUND.NVT";
        mem_write_block(DATA_SEGMENT, SOUND_DRIVER_PATTERN, pattern, sizeof pattern);
        ds_write16(SOUND_DRIVER_FROM_CURRENT, 1);
        ds_write16(MUSIC_EVENT_TUNES, 1);
        ds_write16(MUSIC_SOUND_CUES, 1);
        for (const char *name : {"ASOUND.NVT", "DIGI.NVT"}) {
            const std::vector<u8> bytes = card_test::driver_file(name);
            write_file(name, std::string(bytes.begin(), bytes.end()));
        }
        const std::vector<u8> file = card_test::driver_file("ASOUND.NVT");
        record.expected_hash =
            fnv1a_update(FNV1A_BASIS, file.data() + card_test::MZ_HEADER, record.data_offset);
        sound_driver_forget();
        sound_driver_set_test_record(&record);
        as_found.keep(poll_hooks);
        poll_hooks.interrupt = card_test::card_interrupt_only;
        poll_hooks.present = card_test::no_present;
        poll_hooks.host_ticks = card_test::no_ticks;
        as_found.at_end([on = machine_clock_is_virtual()] { machine_clock_use_virtual(on); });
        machine_clock_use_virtual(true);
        virtual_clock_ms = 0;
        last_poll_ms = 0xFFFFFFFFu;
        wav_path = sound_test_path("heard.wav");
        as_found.set_environment("KESTU_NO_AUDIO", "1");
        as_found.set_environment("KESTU_WAV", wav_path.c_str());
        std::memset(mix_ring, 0, sizeof mix_ring);
        audio_boot_at(0);
        unsetenv("KESTU_WAV");
        as_found.set(audio_queue, &heard_ops);
        heard.clear();
    }
    void TearDown() override {
        audio_queue = nullptr;
        audio_shutdown();
        std::remove(wav_path.c_str());
        sound_driver_set_test_record(nullptr);
        sound_driver_forget();
        dispatch_as_found.reset();
        crt_pc::TearDown();
    }
    // Ticks of the driver at about 60.9 a second, the audio mixed up to the clock.
    static void play_for_ms(double ms) {
        const double tick_ms = 1000.0 / 60.9;
        for (double t = 0; t < ms; t += tick_ms) {
            const far_pointer entry = ds_read_far(SOUND_DRIVER_TICK);
            cpu_push16(0);
            cpu_push16(0);
            cpu_far_call(far_segment(entry), far_offset(entry));
            virtual_clock_ms += tick_ms;
            audio_step(machine_clock());
        }
    }
};

TEST_F(AdlibAudible, MusicThirtyTwoAndEffectSeventySixAreHeard) {
    // AdLib at 388h (kind 16); digitized sound on a Sound Blaster at 220h, IRQ 7, DMA 1.
    cpu.irq_countdown = 2000;
    const u16 segment =
        call_sound_initialize('A', 0x388, SOUND_DRIVER_PATTERN, 1, 7, 18, 0x220, 0, 16);
    cpu.irq_countdown = 1 << 30;
    ASSERT_NE(segment, 0);
    ASSERT_EQ(sound_driver_current(), &record);
    const u16 data = static_cast<u16>(segment + 0x3C0);
    ASSERT_EQ(mem_read16(data, ADLIB_DIGI_STATUS), 0) << "the digitized sound is ready";

    call_sound_command(32);
    const std::size_t music_start = heard.size();
    play_for_ms(1000);
    const std::size_t music_end = heard.size();
    ASSERT_GT(music_end - music_start, 20000u);
    // The note is A at 440 Hz: within 2 cents over 0.8 s.
    const double hz = measured_hz(heard, music_start + 4000, music_end);
    EXPECT_NEAR(1200 * std::log2(hz / 440.0), 0.0, 2.0) << hz << " Hz";
    EXPECT_GT(peak(heard, music_start + 4000, music_end), 2000);

    // Silence the music, then effect 76 plays digitized sample 14 (a 860 Hz tone of 2000
    // bytes at 11025 Hz, played at the DSP's 10989 Hz).
    call_sound_command(0);
    play_for_ms(100);
    EXPECT_EQ(call_sound_command(76), 0x1C98 + 6) << "the sample started";
    const std::size_t effect_start = heard.size();
    play_for_ms(300);
    const double effect_hz = measured_hz(heard, effect_start, effect_start + 3500);
    EXPECT_NEAR(effect_hz, 860.0 * 10989.0 / 11025.0, 6.0);
    EXPECT_GT(peak(heard, effect_start, effect_start + 3500), 1000);
    call_sound_shutdown();
}

} // namespace
