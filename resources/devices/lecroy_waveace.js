// Driver of the LeCroy WaveAce series.
(function () {
    "use strict";

    function isDigit(character) {
        return character >= "0" && character <= "9";
    }

    return {
        match_dso: function (manufacturer, model) {
            if (manufacturer.toUpperCase() !== "LECROY")
                return -1;
            return model.toUpperCase().startsWith("WAVEACE") ? 1000 : -1;
        },

        // The panel setup comes with its own command header ("PNSU #9..."),
        // so written back unchanged it restores the setup.
        load_setup: function () {
            VISA.changeTimeout(6000);
            VISA.write("PNSU?");
            var setup = VISA.read();
            VISA.changeTimeout(2000);
            return setup;
        },

        send_setup: function (setup) {
            VISA.write(setup);
        },

        // The DSO answers with a header, the value and its unit:
        //   "C1:PAVA CUST1,2.88E-02V"   gives 0.0288
        //   "C1:PAVA CUST2,4.00E-07S"   gives 4.0E-07
        //   "C1:PAVA CUST2,50.02%"      gives 50.02
        //   "C1:PAVA CUST1,1.00E+03Hz"  gives 1000
        //   "C2:PAVA CUST1,****V"       the DSO has no value: the measurement fails
        // An answer without a comma holds no value and fails too.
        get_measure: function (channel) {
            VISA.write("PAVA? CUST" + channel);
            var answer = VISA.read();
            var comma = answer.indexOf(44);
            var value = comma < 0 ? QByteArray.createByteArray() : answer.mid(comma + 1);
            // Given unstripped, so that the failure shows what the DSO sent.
            if (value.isEmpty() || value.startsWith("*"))
                return measurementFromAnswer(value);
            // Drops the unit and the line end.
            while (!value.isEmpty() && !isDigit(value.at(value.size() - 1)))
                value.chop(1);
            return measurementFromAnswer(value);
        },

        // SCREEN_DUMP answers with the image file's bytes, no block header.
        get_screenshot: function () {
            VISA.changeTimeout(20000);
            VISA.write("HARDCOPY_SETUP DEV,PNG,FORMAT,LANDSCAPE,BCKG,WHITE,DEST,REMOTE,AREA,FULLSCREEN");
            VISA.write("SCREEN_DUMP");
            var image = VISA.read();
            VISA.changeTimeout(2000);
            return image;
        },

        waveform_available: function () {
            return false;
        }
    };
})();
