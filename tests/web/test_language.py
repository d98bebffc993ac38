"""The panel speaks the browser's language: the settings dialog's own texts, in Japanese
for a browser set to Japanese and in English otherwise; its controls take the table's
ranges and defaults."""

import web_harness


class LanguageTest(web_harness.WebTestCase):
    def panel(self):
        return self.page.evaluate("""(() => {
            const p = document.getElementById('panel');
            const bar = p.querySelector('input[name=tubes]');
            return [Array.from(p.querySelectorAll('legend'), (l) => l.textContent),
                    document.getElementById('save').textContent, [bar.min, bar.max, bar.value]];
        })()""")

    def test_japanese_or_english_by_the_browsers_language(self):
        for language, legends, save in [
                ("ja-JP", ["色の範囲", "背景色", "ﾘﾝｸﾞの大きさ", "ﾁｭｰﾌﾞの数", "渦巻き度", "ﾌﾚｰﾑﾚｰﾄ"], "Spirelle.iniを保存"),
                ("en-US", ["Color range", "Background", "Ring size", "Tube count", "Twirl", "Frame rate"],
                 "Save Spirelle.ini")]:
            with self.subTest(language):
                self.page.call("Emulation.setUserAgentOverride", userAgent="Mozilla/5.0 Spirelle test",
                               acceptLanguage=language)
                self.load()
                self.assertEqual(self.page.evaluate("navigator.language"), language)
                self.assertEqual(self.panel(), [legends, save, ["200", "500", "300"]])
